#!/usr/bin/env python3
"""Holds the page side of the browser backend (the files that
toolkit/web/CMakeLists.txt loads with --pre-js: dom.js and the dom_*.js
built on it) to the C++ it mirrors by hand: the enumerations and constants
of toolkit.h, backend.h and color.h, and the order in which web_backend.cpp's
NumbersOf(const Control&) sends a control's numbers (ROW, with its FLAGS and
COLOURS) and NumbersOf(const GridColumn&) a grid column's (COLUMN, with its
COLUMN_FLAGS). A value added or moved on one side alone would make the page
read every control or input wrongly; this says which one first, and in which
file.

Usage: check_dom_enums.py SOURCE_DIR
"""

import ast
import re
import sys
from pathlib import Path

# The page side's table, the header and the C++ enumeration it mirrors, and
# the prefix of a plain enumeration's members that the page leaves off
# (kCellChanged is CellMark.Changed).
ENUMS = [
    ("Input", "toolkit/backend.h", "InputKind", ""),
    ("Phase", "toolkit/backend.h", "Phase", ""),
    ("Verdict", "toolkit/backend.h", "Verdict", ""),
    ("Kind", "toolkit/toolkit.h", "Kind", ""),
    ("Shape", "toolkit/toolkit.h", "ShapeKind", ""),
    ("Alignment", "toolkit/toolkit.h", "Alignment", ""),
    ("InputMode", "toolkit/toolkit.h", "InputMode", ""),
    ("Step", "toolkit/toolkit.h", "DrawStep::Type", ""),
    ("CellMark", "toolkit/toolkit.h", "CellMark", "kCell"),
    ("CodeLanguage", "toolkit/toolkit.h", "CodeLanguage", ""),
    ("LineMark", "toolkit/toolkit.h", "LineMark", "kLine"),
]

# The page side's constant (a table's member as TABLE.member), the header
# and the C++ constant.
CONSTANTS = [
    ("FRAME.left", "toolkit/backend.h", "kFrameLeft"),
    ("FRAME.right", "toolkit/backend.h", "kFrameRight"),
    ("FRAME.top", "toolkit/backend.h", "kFrameTop"),
    ("FRAME.bottom", "toolkit/backend.h", "kFrameBottom"),
    ("WINDOW", "toolkit/backend.h", "kWindowId"),
    ("DEFAULT_COLOR", "toolkit/color.h", "kDefaultColor"),
    ("MAX_FILE_BYTES", "toolkit/toolkit.h", "kMaxFileBytes"),
    ("GRID_SCROLL_BAR_WIDTH", "toolkit/toolkit.h", "kGridScrollBarWidth"),
]

# The lists of numbers web_backend.cpp sends: the page side's list, the
# list of its members sent as 1 or 0, the type NumbersOf takes and the name
# of its parameter there.
NUMBER_LISTS = [
    ("ROW", "FLAGS", "Control", "control"),
    ("COLUMN", "COLUMN_FLAGS", "GridColumn", "column"),
]

# The page side is every file this loads with --pre-js, in its order.
PAGE_SIDE = "toolkit/web/CMakeLists.txt"
NUMBERS = "toolkit/web/web_backend.cpp"


class Mismatch(Exception):
    pass


def without_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


# Integer expressions as the sources write them: 3, -1, 0xFF000000u,
# std::size_t{8} << 20.
OPERATORS = {ast.Add: lambda a, b: a + b, ast.Sub: lambda a, b: a - b, ast.Mult: lambda a, b: a * b,
             ast.LShift: lambda a, b: a << b, ast.BitOr: lambda a, b: a | b}


def integer(expression, where):
    text = re.sub(r"(?:std::)?size_t\{([^}]*)\}", r"(\1)", expression.strip())
    text = re.sub(r"\b(0[xX][0-9a-fA-F]+|\d+)[uUlL]+\b", r"\1", text)

    def value(node):
        if isinstance(node, ast.Constant) and isinstance(node.value, int):
            return node.value
        if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.USub):
            return -value(node.operand)
        if isinstance(node, ast.BinOp) and type(node.op) in OPERATORS:
            return OPERATORS[type(node.op)](value(node.left), value(node.right))
        raise Mismatch(f"{where}: cannot read the value {expression.strip()!r}")

    try:
        return value(ast.parse(text, mode="eval").body)
    except SyntaxError:
        raise Mismatch(f"{where}: cannot read the value {expression.strip()!r}") from None


def cpp_enum(source, path, name, prefix=""):
    """The enumerators of `enum class name` (or Outer::Inner for one declared
    inside a struct), or of a plain `enum name`, in order, with their values;
    a plain one's members without the prefix."""
    text = without_comments(source)
    if "::" in name:
        outer, inner = name.split("::")
        match = re.search(r"struct\s+" + outer + r"\s*\{(.*?)\n\};", text, re.S)
        if not match:
            raise Mismatch(f"{path}: no struct {outer}")
        text, name = match.group(1), inner
    match = re.search(r"enum\s+(?:class\s+)?" + name + r"\s*(?::\s*[\w:]+\s*)?\{([^}]*)\}", text)
    if not match:
        raise Mismatch(f"{path}: no enum {name}")
    members = []
    following = 0
    for entry in match.group(1).split(","):
        entry = entry.strip()
        if not entry:
            continue
        member, _, given = entry.partition("=")
        following = integer(given, f"{path} {name}::{member.strip()}") if given else following
        member = member.strip()
        if prefix:
            if not member.startswith(prefix):
                raise Mismatch(f"{path}: {name}'s member {member} does not begin with {prefix}")
            member = member[len(prefix):]
        members.append((member, following))
        following += 1
    return members


def cpp_constant(source, path, name):
    match = re.search(r"constexpr\s+[\w:]+\s+" + name + r"\s*=\s*([^;]+);", without_comments(source))
    if not match:
        raise Mismatch(f"{path}: no constant {name}")
    return integer(match.group(1), f"{path} {name}")


def page_side(root):
    """The page side's files as (path, text without comments), in the order
    the build loads them."""
    listing = (root / PAGE_SIDE).read_text(encoding="utf-8")
    paths = re.findall(r"--pre-js\s+\$\{CMAKE_CURRENT_SOURCE_DIR\}/([\w.]+\.js)", listing)
    if not paths:
        raise Mismatch(f"{PAGE_SIDE}: loads no --pre-js file")
    folder = Path(PAGE_SIDE).parent
    return [(str(folder / path), without_comments((root / folder / path).read_text(encoding="utf-8")))
            for path in paths]


def definitions(files, what, name, pattern):
    """Each match of pattern in the page side's files, with its file: a
    name defined in two files is held to the C++ in both."""
    found = [(path, match) for path, text in files for match in re.finditer(pattern, text)]
    if not found:
        raise Mismatch(f"{PAGE_SIDE}'s files: no {what} {name}")
    return found


def js_table(files, name):
    """Each `const NAME = { key: value, ... };` of the page side, in order,
    as (file, members)."""
    tables = []
    for path, match in definitions(files, "table", name, r"\bconst\s+" + name + r"\s*=\s*\{([^}]*)\};"):
        members = []
        for entry in match.group(1).split(","):
            if entry.strip():
                key, _, value = entry.partition(":")
                members.append((key.strip(), integer(value, f"{path} {name}.{key.strip()}")))
        tables.append((path, members))
    return tables


def js_constant(files, name):
    """Each definition of the constant NAME (or TABLE.member), as (file, value)."""
    if "." in name:
        table, member = name.split(".")
        values = []
        for path, members in js_table(files, table):
            members = dict(members)
            if member not in members:
                raise Mismatch(f"{path}: {table} has no {member}")
            values.append((path, members[member]))
        return values
    # A file's copy of the shared object's constant (NAME = dom.NAME) is no
    # definition of its own.
    return [(path, integer(match.group(1), f"{path} {name}"))
            for path, match in definitions(files, "constant", name,
                                           r"\bconst\s+" + name + r"\s*=\s*(?!\s|dom\.)([^;{\[]+);")]


def js_list(files, name):
    """Each `const NAME = ['a', ...];` of the page side, as (file, items)."""
    return [(path, re.findall(r"'([^']*)'", match.group(1)))
            for path, match in definitions(files, "list", name, r"\bconst\s+" + name + r"\s*=\s*\[([^\]]*)\];")]


def shown(value):
    """Colours read best in hexadecimal, as the sources write them."""
    return f"0x{value:X}" if value >= 0x1000000 else str(value)


def compare_enum(js_path, js_name, js_members, path, cpp_name, cpp_members, prefix=""):
    js_values = dict(js_members)
    for member, value in cpp_members:
        if member not in js_values:
            raise Mismatch(f"{js_path}: {js_name} lacks {member} ({cpp_name}::{prefix}{member} is {value} in {path})")
        if js_values[member] != value:
            raise Mismatch(f"{js_path}: {js_name}.{member} is {js_values[member]}, "
                           f"but {cpp_name}::{prefix}{member} is {value} in {path}")
    known = {member for member, _ in cpp_members}
    for member, value in js_members:
        if member not in known:
            raise Mismatch(f"{js_path}: {js_name}.{member} ({value}) is no member of {cpp_name} in {path}")


def top_level_items(text):
    items, depth, start = [], 0, 0
    for at, character in enumerate(text):
        if character in "({[":
            depth += 1
        elif character in ")}]":
            depth -= 1
        elif character == "," and depth == 0:
            items.append(text[start:at])
            start = at + 1
    items.append(text[start:])
    return [item.strip() for item in items if item.strip()]


def sent_numbers(source, type_name, variable):
    """NumbersOf(const type_name& variable)'s items in order, each as the
    member it sends (font.height as fontHeight; a function of the whole,
    GridRowsInView(control), as gridRowsInView), with whether it is a flag."""
    text = without_comments(source)
    match = re.search(r"NumbersOf\(const\s+" + type_name + r"&\s*" + variable +
                      r"\)\s*\{\s*return\s*\{(.*?)\};\s*\}", text, re.S)
    if not match:
        raise Mismatch(f"{NUMBERS}: no NumbersOf(const {type_name}& {variable}) returning a braced list")
    numbers = []
    for item in top_level_items(match.group(1)):
        members = set(re.findall(r"\b" + variable + r"\.(\w+(?:\.\w+)*)", item))
        whole = re.fullmatch(r"(\w+)\(\s*" + variable + r"\s*\)", item)
        if whole and not members:
            name = whole.group(1)
            numbers.append((name[:1].lower() + name[1:], [name], False))
            continue
        if len(members) != 1:
            raise Mismatch(f"{NUMBERS}: NumbersOf's item {item!r} sends no single member of the {variable}")
        words = members.pop().split(".")
        name = words[0] + "".join(word[:1].upper() + word[1:] for word in words[1:])
        numbers.append((name, words, bool(re.search(r"\?\s*1\s*:\s*0", item))))
    return numbers


def colour_members(toolkit):
    match = re.search(r"struct\s+Control\s*\{(.*?)\n\};", without_comments(toolkit), re.S)
    if not match:
        raise Mismatch("toolkit/toolkit.h: no struct Control")
    return set(re.findall(r"\bColor\s+(\w+)", match.group(1)))


def check(root):
    sources = {}

    def read(path):
        if path not in sources:
            sources[path] = (root / path).read_text(encoding="utf-8")
        return sources[path]

    files = page_side(root)
    for js_name, path, cpp_name, prefix in ENUMS:
        cpp_members = cpp_enum(read(path), path, cpp_name, prefix)
        for js_path, js_members in js_table(files, js_name):
            compare_enum(js_path, js_name, js_members, path, cpp_name, cpp_members, prefix)
    for js_name, path, cpp_name in CONSTANTS:
        cpp_value = cpp_constant(read(path), path, cpp_name)
        for js_path, js_value in js_constant(files, js_name):
            if js_value != cpp_value:
                raise Mismatch(f"{js_path}: {js_name} is {shown(js_value)}, but {cpp_name} is {shown(cpp_value)} "
                               f"in {path}")

    for list_name, flags_name, type_name, variable in NUMBER_LISTS:
        numbers = sent_numbers(read(NUMBERS), type_name, variable)
        what = f"NumbersOf(const {type_name}&)"
        for js_path, row in js_list(files, list_name):
            for at, (name, _, _) in enumerate(numbers):
                if at >= len(row):
                    raise Mismatch(f"{js_path}: {list_name} ends before {name!r}, {what}'s item {at} in {NUMBERS}")
                if row[at] != name:
                    raise Mismatch(f"{js_path}: {list_name}[{at}] is {row[at]!r}, but {what}'s item {at} in "
                                   f"{NUMBERS} is {name!r}")
            if len(row) > len(numbers):
                raise Mismatch(f"{js_path}: {list_name}[{len(numbers)}] {row[len(numbers)]!r} is more than {what} "
                               f"sends in {NUMBERS}")
        flags = {name for name, _, flag in numbers if flag}
        for js_path, js_flags in js_list(files, flags_name):
            if set(js_flags) != flags:
                raise Mismatch(f"{js_path}: {flags_name} is {sorted(js_flags)}, but {what} sends "
                               f"{sorted(flags)} as 1 or 0 in {NUMBERS}")
    numbers = sent_numbers(read(NUMBERS), "Control", "control")
    colour_names = colour_members(read("toolkit/toolkit.h"))
    colours = {name for name, words, _ in numbers if len(words) == 1 and words[0] in colour_names}
    for js_path, js_colours in js_list(files, "COLOURS"):
        if set(js_colours) != colours:
            raise Mismatch(f"{js_path}: COLOURS is {sorted(js_colours)}, but the Color members NumbersOf "
                           f"sends are {sorted(colours)}")


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    try:
        check(Path(sys.argv[1]))
    except Mismatch as mismatch:
        print(f"The page side and the C++ disagree: {mismatch}", file=sys.stderr)
        return 1
    print("The page side agrees with the backend's enumerations, constants and control numbers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
