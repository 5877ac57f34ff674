#!/usr/bin/env python3
"""Usage: gcc_argument_order.py find SOURCE_ROOT FILE.c... > gcc-argument-order.calls
       gcc_argument_order.py apply SOURCE_ROOT gcc-argument-order.calls

Makes every call in SDCC's C sources evaluate its arguments from right to
left, as GCC does on x86-64, where Debian built its sdcc. Clang, which
Emscripten uses, evaluates them from left to right. C leaves the order open,
and SDCC numbers its temporaries, operands and labels as it creates them,
often in the arguments of a call
(geniCodeAdd (geniCodeRValue (left), geniCodeRValue (right))): with the other
order the same program gets other numbers, and now and then other registers
and other code. The rewrite spells GCC's order out:

    f (A, B)  ->  ({ __auto_type gcc_order_1_1 = (B); __auto_type gcc_order_1_0 = (A); f(gcc_order_1_0, gcc_order_1_1); })

for each call with two or more arguments that are not constants, at least one
of which has a side effect (a call, an assignment, ++ or --). The arguments
keep their text, line breaks included, so macros in them still expand and no
line moves (__LINE__ is in sdcc's internal-error messages); a call whose
parentheses or commas come from a macro is left alone and listed on standard
error.

find reads each file with clang-14 and writes the calls to rewrite as a
table of byte offsets: a line "= FILE SHA256" for each file, then a line
"START END FLAGS" for each call, END being the offset of its closing
parenthesis and FLAGS a 0 or 1 per argument, 1 for a bit-field. There
SOURCE_ROOT is Debian's source, configured natively (for the header bison
writes) and with run-tools-in-browser.patch applied; the files are those of
src/ and src/mcs51/ that sdcc is linked from, less SDCCy.c and SDCClex.c,
named from src/.

apply rewrites the files of SOURCE_ROOT/src in place from such a table; it
needs no clang, and refuses a file whose text is not the one the table was
made from.
"""
import hashlib
import json
import subprocess
import sys

CALLS = ('CallExpr',)
TRIVIAL = ('IntegerLiteral', 'FloatingLiteral', 'StringLiteral', 'CharacterLiteral',
           'UnaryExprOrTypeTraitExpr')


def has_side_effect(node):
    kind = node.get('kind')
    if kind in ('CallExpr', 'StmtExpr'):
        return True
    if kind == 'UnaryOperator' and node.get('opcode') in ('++', '--'):
        return True
    if kind == 'CompoundAssignOperator' or (kind == 'BinaryOperator' and node.get('opcode') == '='):
        return True
    if kind == 'UnaryExprOrTypeTraitExpr':
        return False
    return any(has_side_effect(child) for child in node.get('inner', []) if isinstance(child, dict))


def is_trivial(node):
    kind = node.get('kind')
    if kind in TRIVIAL:
        return True
    if kind == 'DeclRefExpr' and node.get('referencedDecl', {}).get('kind') == 'EnumConstantDecl':
        return True
    if kind in ('ImplicitCastExpr', 'CStyleCastExpr', 'ParenExpr') or (
            kind == 'UnaryOperator' and node.get('opcode') in ('-', '+', '~')):
        inner = [child for child in node.get('inner', []) if isinstance(child, dict)]
        return len(inner) == 1 and is_trivial(inner[0])
    return False


class Locations:
    """The JSON dump names a location's file and line only where they change
    from the location printed before: they are followed in printing order."""

    def __init__(self):
        self.file = None

    def see(self, loc):
        if not isinstance(loc, dict):
            return None
        for key in ('spellingLoc', 'expansionLoc'):
            if key in loc:
                self.see(loc[key])
        if 'file' in loc:
            self.file = loc['file']
        return self.file

    def offset_in(self, loc, main_file):
        """The offset in main_file where loc's text is spelled, or None."""
        if not isinstance(loc, dict):
            return None
        if 'spellingLoc' in loc:
            spelling = loc['spellingLoc']
            self.see(spelling)
            spelling_file = self.file
            self.see(loc['expansionLoc'])
            if spelling_file != main_file or loc['expansionLoc'].get('isMacroArgExpansion') is not True:
                return None
            return spelling.get('offset')
        self.see(loc)
        return loc.get('offset') if self.file == main_file else None


def bit_fields(node, found):
    """The ids of the bit-fields declared in the tree."""
    if node.get('kind') == 'FieldDecl' and node.get('isBitfield'):
        found.add(node.get('id'))
    for child in node.get('inner', []):
        if isinstance(child, dict):
            bit_fields(child, found)
    return found


def is_bit_field(node, fields):
    while node.get('kind') in ('ImplicitCastExpr', 'ParenExpr'):
        inner = [child for child in node.get('inner', []) if isinstance(child, dict)]
        if len(inner) != 1:
            return False
        node = inner[0]
    return node.get('kind') == 'MemberExpr' and node.get('referencedMemberDecl') in fields


def find_calls(ast, main_file):
    """(start, end, bit-field flag per argument) of each call to rewrite;
    end is the offset of its closing parenthesis. Calls in macros go to
    skipped."""
    locations = Locations()
    calls, skipped = [], []
    fields = bit_fields(ast, set())

    def walk(node):
        locations.see(node.get('loc'))
        span = node.get('range', {})
        begin = locations.offset_in(span.get('begin'), main_file)
        end = locations.offset_in(span.get('end'), main_file)
        if node.get('kind') in CALLS:
            args = [child for child in node.get('inner', []) if isinstance(child, dict)][1:]
            if (len(args) >= 2 and any(has_side_effect(arg) for arg in args)
                    and sum(1 for arg in args if not is_trivial(arg)) >= 2):
                if begin is None or end is None:
                    skipped.append(span.get('begin'))
                else:
                    calls.append((begin, end, tuple(is_bit_field(arg, fields) for arg in args)))
        for child in node.get('inner', []):
            if isinstance(child, dict):
                walk(child)

    walk(ast)
    return calls, skipped


def tokens(text, start, end):
    """(offset, character) of each bracket and comma in text[start:end],
    outside comments, strings and character constants."""
    i = start
    while i < end:
        c = text[i]
        if text.startswith('/*', i):
            i = text.index('*/', i + 2) + 2
            continue
        if text.startswith('//', i):
            i = text.index('\n', i)
            continue
        if c in '"\'':
            j = i + 1
            while text[j] != c:
                j += 2 if text[j] == '\\' else 1
            i = j + 1
            continue
        if c in '()[]{},':
            yield i, c
        i += 1


def split_call(text, start, end):
    """The callee's span and the arguments' spans of the call
    text[start:end + 1], whose last character is its closing parenthesis."""
    open_paren = None
    commas = []
    stack = []
    for offset, c in tokens(text, start, end + 1):
        if c in '([{':
            stack.append((offset, c))
        elif c in ')]}':
            opened, _ = stack.pop()
            if offset == end:
                open_paren = opened
        elif c == ',':
            commas.append((offset, len(stack)))
    if open_paren is None or stack:
        return None
    # The commas at the argument list's own depth.
    depth = 0
    for offset, c in tokens(text, start, open_paren):
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
    arg_commas = [offset for offset, level in commas if open_paren < offset < end and level == depth + 1]
    bounds = [open_paren] + arg_commas + [end]
    args = [(bounds[i] + 1, bounds[i + 1]) for i in range(len(bounds) - 1)]
    return (start, open_paren), args


def rewrite(text, calls, name):
    """text with each call rewritten, inner calls first."""
    by_start = sorted(calls, key=lambda call: (call[0], -call[1]))
    counter = [0]

    def render(start, end):
        """text[start:end] with the calls inside rewritten."""
        out = []
        i = start
        for call in by_start:
            call_start, call_end, _ = call
            if call_start >= i and call_end < end and call_start >= start:
                out.append(text[i:call_start])
                out.append(render_call(call))
                i = call_end + 1
        out.append(text[i:end])
        return ''.join(out)

    def render_call(call):
        call_start, call_end, bit_field = call
        count = len(bit_field)
        parts = split_call(text, call_start, call_end)
        if parts is None or len(parts[1]) != count:
            raise ValueError(f'{name}: cannot split the call at offset {call_start}')
        (callee_start, callee_end), args = parts
        counter[0] += 1
        temps = [f'gcc_order_{counter[0]}_{i}' for i in range(count)]
        rendered = [render(arg_start, arg_end) for arg_start, arg_end in args]
        # A bit-field cannot initialise __auto_type: its value, promoted as
        # the call would promote it, can.
        declarations = ''.join(f'__auto_type {temps[i]} = {"+" if bit_field[i] else ""}({rendered[i]}); '
                               for i in reversed(range(count)))
        callee = render(callee_start, callee_end)
        return f'({{ {declarations}{callee}({", ".join(temps)}); }})'

    return render(0, len(text))


def find(root, names):
    flags = ['-I.', '-I..', '-I../support/util', '-Imcs51']
    for name in names:
        dump = subprocess.run(['clang-14', '-Xclang', '-ast-dump=json', '-fsyntax-only', *flags, name],
                              cwd=f'{root}/src', capture_output=True, check=True)
        with open(f'{root}/src/{name}', 'rb') as source:
            digest = hashlib.sha256(source.read()).hexdigest()
        calls, skipped = find_calls(json.loads(dump.stdout), name)
        for loc in skipped:
            print(f'{name}: a call in a macro left alone: {json.dumps(loc)}', file=sys.stderr)
        if not calls:
            continue
        print(f'{name}: {len(calls)} calls', file=sys.stderr)
        print(f'= {name} {digest}')
        for start, end, bit_field in sorted(calls):
            print(start, end, ''.join('1' if flag else '0' for flag in bit_field))


def apply(root, table):
    files = {}
    with open(table, encoding='ascii') as lines:
        for line in lines:
            fields = line.split()
            if not fields or line.startswith('#'):
                continue
            if fields[0] == '=':
                name, digest = fields[1], fields[2]
                files[name] = (digest, [])
            else:
                start, end, bit_field = fields
                files[name][1].append((int(start), int(end), tuple(flag == '1' for flag in bit_field)))
    for name, (digest, calls) in files.items():
        path = f'{root}/src/{name}'
        with open(path, 'rb') as source:
            data = source.read()
        if hashlib.sha256(data).hexdigest() != digest:
            sys.exit(f'{name}: not the text the calls were found in')
        # Offsets are in bytes; latin-1 keeps one character per byte.
        new_text = rewrite(data.decode('latin-1'), calls, name)
        with open(path, 'wb') as source:
            source.write(new_text.encode('latin-1'))


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == 'find':
        find(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) == 4 and sys.argv[1] == 'apply':
        apply(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
