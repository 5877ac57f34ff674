"""The parts every web font of the site is cut into, and the style sheet
rules that name them.

A page fetches a font part only when it shows a character of that part's
range: a program window that shows Chinese only in its small, bitmap-drawn
text needs no outline of a single Chinese character, and one that shows no
letters or digits in some size needs none of that size's Latin part.
"""

# Each part's first and last code point.
PARTS = {
    'latin': (0x0000, 0x2E7F),
    'cjk': (0x2E80, 0x10FFFF),
}


def part_file(stem, part):
    return f'{stem}-{part}.woff2'


def font_faces(family, stem, bold=False):
    """The @font-face rules of one family and weight, a rule per part."""
    rules = []
    for part, (first, last) in PARTS.items():
        rules.append(
            '@font-face {\n'
            f'  font-family: "{family}";\n'
            f'  src: url("{part_file(stem, part)}") format("woff2");\n'
            f'  font-weight: {"bold" if bold else "normal"};\n'
            '  font-display: block;\n'
            f'  unicode-range: U+{first:04X}-{last:04X};\n'
            '}\n')
    return ''.join(rules)
