// The 8051's assembly as a learner writes it for SDCC's assembler (sdas8051)
// or in the classic Intel style most textbooks use: a line is an optional
// label, a mnemonic or a directive with its operands, and a comment after
// ";". Colouring needs no more than the kind of each word, so this reads one
// line at a time and keeps no state between lines.

const MNEMONICS = new Set((
  'acall add addc ajmp anl call cjne clr cpl da dec div djnz inc jb jbc jc jmp jnb jnc jnz jz lcall ljmp mov ' +
  'movc movx mul nop orl pop push ret reti rl rlc rr rrc setb sjmp subb swap xch xchd xrl').split(' '));

// Directives without a dot: the Intel style (ORG, DB, EQU, END), the
// segments and the linking words of the same family, and sdas8051's own
// spelled with a dot (.area, .org, .db) when they come with one.
const DIRECTIVES = new Set((
  'org db dw ds dbit equ set end bit data idata xdata code cseg dseg iseg bseg xseg rseg segment using public ' +
  'extrn extern name include at').split(' '));

const AFTER_NAME = new Set('equ set bit data idata xdata code segment at'.split(' '));

// The processor's registers and the special function registers and bits a
// learner names by their datasheet names.
const REGISTERS = new Set((
  'a b c ab acc dptr pc r0 r1 r2 r3 r4 r5 r6 r7 ar0 ar1 ar2 ar3 ar4 ar5 ar6 ar7 psw sp dpl dph p0 p1 p2 p3 ' +
  'tcon tmod tl0 tl1 th0 th1 scon sbuf ie ip pcon t2con t2mod rcap2l rcap2h tl2 th2 ' +
  'cy ac f0 rs1 rs0 ov p ea es et0 et1 ex0 ex1 et2 ps pt0 pt1 px0 px1 pt2 tf0 tf1 tr0 tr1 ie0 ie1 it0 it1 ' +
  'sm0 sm1 sm2 ren tb8 rb8 ti ri tf2 exf2 rclk tclk exen2 tr2 c_t2 cp_rl2').split(' '));

// A number in any of the assemblers' spellings: 0x1F, 0b101, 1FH, 101B,
// 17O or 17Q, 12D, 12, and sdas8051's 0h1F, 0o17, 0q17, 0d12.
const NUMBER = new RegExp('^(?:' + [
  '0[xX][0-9a-fA-F]+', '0[hH][0-9a-fA-F]+', '0[bB][01]+', '0[oOqQ][0-7]+', '0[dD][0-9]+',
  '[0-9][0-9a-fA-F]*[hH]', '[01]+[bB]', '[0-7]+[oOqQ]', '[0-9]+[dD]?',
].join('|') + ')(?![\\w$])');
// sdas8051's local labels: 00001$.
const LOCAL_LABEL = /^[0-9]+\$/;
// A name: a dot only begins one (sdas8051's directives), so that P1.0 reads
// as the port, then the bit's number.
const WORD = /^(?:[A-Za-z_$?@]|\.[A-Za-z_])[\w$?@]*/;

export const asm51 = {
  name: 'asm51',

  startState: function () {
    // Whether a mnemonic or directive has come on this line: the words after
    // it are operands.
    return { sawOperator: false };
  },

  copyState: function (state) {
    return { sawOperator: state.sawOperator };
  },

  token: function (stream, state) {
    if (stream.sol()) state.sawOperator = false;
    if (stream.eatSpace()) return null;
    const next = stream.peek();
    if (next === ';') {
      stream.skipToEnd();
      return 'comment';
    }
    if (next === '"' || next === "'") {
      stream.next();
      let escaped = false;
      for (let ch = stream.next(); ch !== undefined && ch !== null; ch = stream.next()) {
        if (ch === next && !escaped) break;
        escaped = !escaped && ch === '\\';
      }
      return 'string';
    }
    // An immediate value's sign, then the value itself.
    if (next === '#') {
      stream.next();
      return 'operator';
    }
    if (stream.match(LOCAL_LABEL)) {
      stream.eat(':');
      return 'labelName';
    }
    if (stream.match(NUMBER)) return 'number';
    // Intel-style controls: $MOD51, $INCLUDE (REG51.INC).
    if (next === '$' && stream.sol() && stream.match(/^\$[A-Za-z]\w*/)) {
      stream.skipToEnd();
      return 'meta';
    }
    if (stream.match(WORD)) {
      const word = stream.current();
      const lower = word.toLowerCase();
      // A label ends with one colon (two for a global one in sdas8051).
      if (!state.sawOperator && stream.eat(':')) {
        stream.eat(':');
        return 'labelName';
      }
      if (lower.charAt(0) === '.') {
        state.sawOperator = true;
        return 'meta';
      }
      if (!state.sawOperator && MNEMONICS.has(lower)) {
        state.sawOperator = true;
        return 'keyword';
      }
      // A directive may follow the name it defines: LED EQU P1.0, CODE_SEG
      // SEGMENT CODE, X DATA 30H.
      if (DIRECTIVES.has(lower) && (!state.sawOperator || AFTER_NAME.has(lower))) {
        state.sawOperator = true;
        return 'meta';
      }
      if (REGISTERS.has(lower)) return 'variableName.special';
      return 'variableName';
    }
    // @R0, @A+DPTR: the indirection sign reads with the register after it.
    stream.next();
    return next === '@' || next === '+' || next === '-' || next === '/' || next === '*' || next === '(' ||
      next === ')' || next === ',' || next === '<' || next === '>' || next === '^' ? 'operator' : null;
  },

  languageData: {
    commentTokens: { line: ';' },
  },
};
