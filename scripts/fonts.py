"""The parts every web font of the site is cut into, and the style sheet
rules that name them.

A page fetches a font part only when it shows a character the part holds
(each rule's unicode-range is exactly its file's characters). The Latin
part holds ASCII and the other letters and symbols the pages' first paints
show; the rest wait with the last part. The Chinese characters are cut
by when they first show: start parts hold what the pages' first paints
show (the window a program's page carries, the start page's text), the
last part the rest (messages, the pages behind tabs, the board's
examples), fetched only once one of them shows. A first visit then fetches
the glyphs its first paint draws and few more, not every glyph the
programs have.
"""
import html.parser
import json
import re

# Where the Chinese characters begin: below it, the Latin part.
CJK_FIRST = 0x2E80
# A start part that would hold fewer characters puts them in the one that
# every page fetches: a file's own tables and its request cost as much as
# a dozen glyphs.
SMALL_PART = 32

# Elements that never hold text nor have an end tag.
_VOID = {'area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr'}
# Input types whose value is not text on the screen.
_NOT_TEXT = {'checkbox', 'radio', 'range', 'hidden', 'color', 'file'}


class _Shown(html.parser.HTMLParser):
    """The text a page's markup shows: text and the text boxes' values, of
    every element that neither it nor an ancestor hides."""

    def __init__(self, hidden_ids):
        super().__init__()
        self.hidden_ids = hidden_ids
        self.hiding = []
        self.text = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        hidden = any(self.hiding) or 'hidden' in attrs or attrs.get('id') in self.hidden_ids
        if tag == 'input' and not hidden and (attrs.get('type') or 'text') not in _NOT_TEXT:
            self.text += [attrs.get('value') or '', attrs.get('placeholder') or '']
        if tag not in _VOID:
            self.hiding.append(hidden)

    def handle_endtag(self, tag):
        if tag not in _VOID and self.hiding:
            self.hiding.pop()

    def handle_data(self, data):
        if not any(self.hiding):
            self.text.append(data)


def shown_characters(markup, style=''):
    """The characters a first paint of `markup` draws: `style` may hide
    elements by id (a rule of the id alone, #id { display: none }), as an
    early window's sheet hides the pages behind its tabs."""
    hidden_ids = set(re.findall(r'(?:^|\})\s*#([\w-]+)\s*\{[^}]*display:\s*none', style))
    reader = _Shown(hidden_ids)
    reader.feed(markup)
    reader.close()
    return set(''.join(reader.text)) - set(' \t\r\n')


def early_window_characters(path):
    """The characters an early window (scripts/early-window.mjs) shows."""
    with open(path, encoding='utf-8') as source:
        window = json.load(source)
    return shown_characters(window['markup'], window['style'])


def page_characters(path):
    """The characters a page template shows in its body."""
    with open(path, encoding='utf-8') as source:
        text = source.read()
    return shown_characters(text[text.find('<body'):])


def cut(characters, starts):
    """The parts, in order, each (name, characters): 'latin' (ASCII and
    the other non-Chinese characters a first paint shows), the start
    parts, then 'cjk'. `starts` lists each page with the characters its
    first paint shows. A Chinese character goes by the pages that show it:
    those shown by the same pages make one part, 'start-PAGE-PAGE...' (the
    pages in the order of `starts`), which those pages and no other fetch,
    so that a page's first visit fetches the glyphs it draws and little
    more. A part that would hold fewer than SMALL_PART of them puts them in
    'start', which every page fetches, instead; the characters no first
    paint shows, Chinese or not, are 'cjk'. Parts that would hold nothing
    are left out."""
    shown_sets = [(page, set(shown)) for page, shown in starts]
    shown_anywhere = set().union(*(shown for _, shown in shown_sets))
    # Every page fetches the Latin part: it holds ASCII and what first
    # paints show; other letters and symbols (the LCD's Greek letters, say)
    # wait in the last part with the rest.
    latin = sorted(ch for ch in characters if ord(ch) < 0x80 or (ord(ch) < CJK_FIRST and ch in shown_anywhere))
    others = [ch for ch in characters if ord(ch) < CJK_FIRST and ch not in latin]
    groups = {}
    rest = sorted(others)
    for ch in sorted(ch for ch in characters if ord(ch) >= CJK_FIRST):
        pages = tuple(page for page, shown in shown_sets if ch in shown)
        if pages:
            groups.setdefault(pages, []).append(ch)
        else:
            rest.append(ch)
    own, shared = [], []
    for pages, held in sorted(groups.items(), key=lambda group: [page for page, _ in starts].index(group[0][0])):
        if len(held) < SMALL_PART:
            shared.extend(held)
        else:
            own.append(('start-' + '-'.join(pages), held))
    parts = [('latin', latin)] + own + [('start', sorted(shared)), ('cjk', rest)]
    return [(name, held) for name, held in parts if held]


def part_file(stem, part):
    return f'{stem}-{part}.woff2'


def unicode_range(code_points):
    """A unicode-range value for the code points: runs as ranges."""
    runs = []
    for code in sorted(code_points):
        if runs and runs[-1][1] == code - 1:
            runs[-1][1] = code
        else:
            runs.append([code, code])
    return ', '.join(f'U+{first:X}' if first == last else f'U+{first:X}-{last:X}' for first, last in runs)


def font_face(family, file, code_points, bold=False):
    """The @font-face rule of one part of one family and weight."""
    return ('@font-face {\n'
            f'  font-family: "{family}";\n'
            f'  src: url("{file}") format("woff2");\n'
            f'  font-weight: {"bold" if bold else "normal"};\n'
            '  font-display: block;\n'
            f'  unicode-range: {unicode_range(code_points)};\n'
            '}\n')
