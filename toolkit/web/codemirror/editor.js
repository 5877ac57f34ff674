// The code box's editor in a browser page: CodeMirror 6, bundled at build
// time (toolkit/web/CMakeLists.txt, from the versions package-lock.json pins)
// into codemirror.js, which the page loads only once a code box first shows.
// It puts one factory on the page, tkCodeEditor.create, for dom_code.js; all
// that the toolkit asks of an editor goes through the object it returns, so
// that dom_code.js knows nothing of CodeMirror's own interfaces.
import { EditorView, GutterMarker, Decoration, gutter, gutterLineClass, keymap, lineNumbers } from '@codemirror/view';
import { Compartment, EditorSelection, EditorState, RangeSetBuilder, StateEffect, StateField } from '@codemirror/state';
import {
  defaultKeymap, history, historyKeymap, indentLess, indentMore, insertNewlineKeepIndent,
} from '@codemirror/commands';
import { HighlightStyle, StreamLanguage, forceParsing, indentUnit, syntaxHighlighting } from '@codemirror/language';
import { search, searchKeymap } from '@codemirror/search';
import { c } from '@codemirror/legacy-modes/mode/clike';
import { tags } from '@lezer/highlight';
import { asm51 } from './asm51.js';

// C as SDCC and the textbooks' compiler take it for the 8051: the storage
// classes and bit types the chip's C adds are words of the language too,
// spelled with or without the leading underscores.
const C51_TYPES = new Set('bit sbit sfr sfr16 __bit __sbit __sfr __sfr16'.split(' '));
const C51_WORDS = new Set((
  'interrupt using reentrant at code data idata xdata pdata bdata small compact large _at_ ' +
  '__interrupt __using __reentrant __at __code __data __idata __xdata __pdata __critical __naked').split(' '));

const c51 = Object.assign({}, c, {
  name: 'c51',
  token: function (stream, state) {
    const style = c.token(stream, state);
    if (style !== 'variable' && style !== 'builtin' && style !== 'def') return style;
    const word = stream.current();
    if (C51_TYPES.has(word)) return 'type';
    return C51_WORDS.has(word) ? 'keyword' : style;
  },
});

const LANGUAGES = { c: StreamLanguage.define(c51), asm51: StreamLanguage.define(asm51) };

// The desktop's colours (toolkit/qt/code_box.cpp), each at least 4.5:1
// against the white ground: the language's words in bold blue, comments
// green, quoted text brown, numbers purple, the preprocessor's lines and the
// assemblers' directives a greyer purple, the registers teal. Names the
// program makes up (variables, labels) stay plain.
const COLOURS = HighlightStyle.define([
  { tag: [tags.keyword, tags.typeName], color: '#0000c0', fontWeight: 'bold' },
  { tag: tags.comment, color: '#008000' },
  { tag: [tags.string, tags.character], color: '#a04000' },
  { tag: tags.number, color: '#900090' },
  { tag: [tags.meta, tags.processingInstruction], color: '#804080' },
  { tag: tags.special(tags.variableName), color: '#007080' },
]);

const INDENT = 4;

// The editor's own words, in the interface's language.
const PHRASES = {
  'Find': '查找',
  'Replace': '替换',
  'next': '下一个',
  'previous': '上一个',
  'all': '全部',
  'match case': '区分大小写',
  'regexp': '正则表达式',
  'by word': '全字匹配',
  'replace': '替换',
  'replace all': '全部替换',
  'close': '关闭',
  'current match': '当前匹配',
  'on line': '行',
  'replaced match on line $': '已替换第 $ 行的匹配',
  'replaced $ matches': '已替换 $ 处',
  'Go to line': '转到行',
  'go': '转到',
  'Control character': '控制字符',
  'Selection deleted': '已删除选中的内容',
};

// Code in a face whose every character is as wide as the next, Chinese in
// the comments from the Song face the rest of the window uses.
const CODE_FACE = '"DejaVu Sans Mono", "Liberation Mono", Consolas, Menlo, "AR PL UMing CN", "SimSun", monospace';
const UI_FACE = '"TkSong", "AR PL UMing CN", "SimSun", "Songti SC", sans-serif';

// Marks stand beside a line by its number, whatever the text does: the
// program says which line a build's error or a breakpoint is on. A mark on
// a line the text does not reach shows once the text reaches it. Each
// line's marks are a list of their names: error, current, breakpoint.
const setMarks = StateEffect.define();

// Drawn over each other in this order: the arrow of the line the program
// stands on over a breakpoint's dot over an error's sign.
const SIGN_ORDER = ['error', 'breakpoint', 'current'];

class MarkSign extends GutterMarker {
  constructor(names) {
    super();
    this.names = SIGN_ORDER.filter(function (name) { return names.indexOf(name) >= 0; });
  }

  eq(other) {
    return other.names.join() === this.names.join();
  }

  toDOM() {
    const sign = document.createElement('div');
    sign.className = 'tk-sign';
    for (const name of this.names) {
      const part = document.createElement('span');
      part.className = 'tk-sign-' + name;
      sign.appendChild(part);
    }
    return sign;
  }
}

// An error's line number is red, as on the desktop.
const errorNumber = new (class extends GutterMarker {
  constructor() {
    super();
    this.elementClass = 'tk-number-error';
  }
})();

function drawMarks(marks, doc) {
  const lines = [...marks.keys()].filter(function (line) { return line >= 1 && line <= doc.lines; });
  lines.sort(function (a, b) { return a - b; });
  const grounds = new RangeSetBuilder(), signs = new RangeSetBuilder(), numbers = new RangeSetBuilder();
  for (const line of lines) {
    const names = marks.get(line);
    if (names.length === 0) continue;
    const start = doc.line(line).from;
    const classes = names.filter(function (name) { return name !== 'breakpoint'; })
      .map(function (name) { return 'tk-line-' + name; });
    if (classes.length > 0) grounds.add(start, start, Decoration.line({ class: classes.join(' ') }));
    signs.add(start, start, new MarkSign(names));
    if (names.indexOf('error') >= 0) numbers.add(start, start, errorNumber);
  }
  return { marks: marks, grounds: grounds.finish(), signs: signs.finish(), numbers: numbers.finish() };
}

const marksField = StateField.define({
  create: function (state) { return drawMarks(new Map(), state.doc); },
  update: function (drawn, transaction) {
    let marks = drawn.marks;
    for (const effect of transaction.effects) {
      if (effect.is(setMarks)) marks = effect.value;
    }
    return marks === drawn.marks && !transaction.docChanged ? drawn : drawMarks(marks, transaction.state.doc);
  },
  provide: function (field) {
    return [
      EditorView.decorations.from(field, function (drawn) { return drawn.grounds; }),
      gutterLineClass.from(field, function (drawn) { return drawn.numbers; }),
    ];
  },
});

// Tab indents as the desktop's box does: at the caret, with spaces to the
// next column of four, or the selected lines by four; Shift+Tab takes one
// step back from the caret's line or the selected ones. Esc, then Tab,
// leaves the box for the next control, as CodeMirror has it for keyboard
// users. Enter starts the new line where the one above starts.
function indentOrInsert(view) {
  const state = view.state;
  if (state.readOnly) return false;
  if (state.selection.ranges.some(function (range) { return !range.empty; })) return indentMore(view);
  view.dispatch(state.update(state.changeByRange(function (range) {
    const column = range.head - state.doc.lineAt(range.head).from;
    const spaces = ' '.repeat(INDENT - column % INDENT);
    return {
      changes: { from: range.head, insert: spaces },
      range: EditorSelection.cursor(range.head + spaces.length),
    };
  }), { scrollIntoView: true, userEvent: 'input.indent' }));
  return true;
}

// As the desktop draws the box: a grey margin of numbers with a column for
// the signs on its left, an error's red "!" and number, a breakpoint's red
// dot, the current line's blue arrow, and the lines' grounds.
function theme(fontSize, background) {
  return EditorView.theme({
    '&': { height: '100%', backgroundColor: background, color: '#000000', fontSize: fontSize + 'px' },
    '&.cm-focused': { outline: 'none' },
    '.cm-scroller': { fontFamily: CODE_FACE, lineHeight: '1.3' },
    '.cm-content': { userSelect: 'text', WebkitUserSelect: 'text' },
    '.cm-gutters': { backgroundColor: '#f3f3f3', color: '#6e6e6e', border: 'none' },
    // The margin a click sets a breakpoint in: the signs and the numbers.
    '.cm-gutterElement': { cursor: 'pointer' },
    '.tk-marks': { minWidth: '16px' },
    '.tk-sign': { position: 'relative', width: '16px', height: '100%' },
    '.tk-sign span': { position: 'absolute', left: '50%', top: '50%' },
    '.tk-sign-error': { width: '10px', height: '1.3em', margin: '-0.65em 0 0 -5px', lineHeight: '1.3em' },
    '.tk-sign-error::before': {
      content: '"!"', display: 'block', textAlign: 'center', color: '#c00000', fontWeight: 'bold',
    },
    '.tk-sign-breakpoint': {
      width: '11px', height: '11px', margin: '-5.5px 0 0 -5.5px', borderRadius: '50%', backgroundColor: '#d02020',
    },
    '.tk-sign-current': {
      width: '0', height: '0', margin: '-5px 0 0 -4px', borderStyle: 'solid', borderWidth: '5px 0 5px 9px',
      borderColor: 'transparent transparent transparent #1050c0',
    },
    '.tk-number-error': { color: '#c00000' },
    '.tk-line-error': { backgroundColor: '#ffd8d8' },
    '.tk-line-current': { backgroundColor: '#cce4ff' },
    '.cm-panels': { fontFamily: UI_FACE, fontSize: '12px', backgroundColor: '#efefef', color: '#000000' },
    '.cm-panels input, .cm-panels button, .cm-panels label': { fontFamily: UI_FACE, fontSize: '12px' },
  });
}

// options: text, language ('c' or 'asm51'), marks (a Map of a line to the
// names of its marks), anchor and head (the selection, as offsets), label
// (what a screen reader names the box by), fontSize (pixels), background
// (a CSS colour), readOnly (the text can be read, selected and copied,
// not changed), parent (where the editor goes: a shadow root, so that the
// editor's style sheet is one the page's policy allows), scrollTop (where
// the text stands scrolled), onEdited (the user changed the text),
// onMarginClick(line).
function create(options) {
  const languageSlot = new Compartment();
  let language = options.language;
  let marks = options.marks;

  const margin = {
    // The margin is no part of the text: a press there leaves the caret and
    // the focus where they are.
    mousedown: function () { return true; },
    click: function (view, block, event) {
      // Below the last line there is no line to mark.
      if (event.target.closest && !event.target.closest('.cm-gutterElement') &&
          event.clientY - view.documentTop > block.bottom) {
        return true;
      }
      options.onMarginClick(view.state.doc.lineAt(block.from).number);
      return true;
    },
  };

  function extensions() {
    return [
      languageSlot.of(LANGUAGES[language] || LANGUAGES.c),
      syntaxHighlighting(COLOURS),
      marksField.init(function (state) { return drawMarks(marks, state.doc); }),
      gutter({
        class: 'tk-marks',
        markers: function (view) { return view.state.field(marksField).signs; },
        domEventHandlers: margin,
      }),
      lineNumbers({ domEventHandlers: margin }),
      history(),
      search(),
      indentUnit.of('    '),
      EditorState.tabSize.of(4),
      EditorState.phrases.of(PHRASES),
      keymap.of([
        { key: 'Tab', run: indentOrInsert, shift: indentLess },
        { key: 'Enter', run: insertNewlineKeepIndent },
      ].concat(searchKeymap, historyKeymap, defaultKeymap)),
      theme(options.fontSize, options.background || '#ffffff'),
      EditorState.readOnly.of(!!options.readOnly),
      EditorView.contentAttributes.of({ 'aria-label': options.label }),
      EditorView.updateListener.of(function (update) {
        if (update.docChanged) options.onEdited();
      }),
    ];
  }

  function stateOf(text, anchor, head) {
    const length = text.length;
    return EditorState.create({
      doc: text,
      selection: { anchor: Math.min(anchor, length), head: Math.min(head, length) },
      extensions: extensions(),
    });
  }

  const view = new EditorView({
    state: stateOf(options.text, options.anchor || 0, options.head || 0),
    parent: options.parent,
    root: options.parent,
  });

  if (options.scrollTop) view.scrollDOM.scrollTop = options.scrollTop;

  return {
    view: view,
    // The editor as a whole, whose keys are the box's, and the part that
    // takes the focus and the typing.
    element: view.dom,
    contentElement: view.contentDOM,

    text: function () { return view.state.doc.toString(); },

    // A new text starts afresh: nothing to undo, the caret on line 1, the
    // top of the text in view. The program's own write is no user's change.
    setText: function (text) {
      view.setState(stateOf(text, 0, 0));
      view.scrollDOM.scrollTop = 0;
      view.scrollDOM.scrollLeft = 0;
    },

    setLanguage: function (chosen) {
      language = chosen;
      view.dispatch({ effects: languageSlot.reconfigure(LANGUAGES[language] || LANGUAGES.c) });
    },

    setMarks: function (chosen) {
      marks = new Map(chosen);
      view.dispatch({ effects: setMarks.of(marks) });
    },

    caretLine: function () {
      return view.state.doc.lineAt(view.state.selection.main.head).number;
    },

    // The caret to the line's start, the line scrolled to the middle of the
    // box as on the desktop; a line past the end is the last.
    setCaretLine: function (line) {
      const doc = view.state.doc;
      const start = doc.line(Math.min(Math.max(line, 1), doc.lines)).from;
      view.dispatch({ selection: { anchor: start }, effects: EditorView.scrollIntoView(start, { y: 'center' }) });
    },

    // The caret back in view: the on-screen keyboard took the lower part of
    // the screen.
    revealCaret: function () {
      view.dispatch({ effects: EditorView.scrollIntoView(view.state.selection.main.head, { yMargin: 20 }) });
    },

    focus: function () { view.focus(); },

    // For tests: the colours of the whole text worked out now, rather than
    // while the page is idle.
    settle: function () {
      forceParsing(view, view.state.doc.length, 500);
    },
  };
}

globalThis.tkCodeEditor = { create: create };
