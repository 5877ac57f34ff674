// The browser backend's native side: the window as a framed box of the
// page, each control a DOM element at its layout place, and the page's
// input handed to the toolkit core (Module.tkDeliver) with the phase made
// explicit: a key going down before the element sees it, everything else
// after. The toolkit's rules are the core's; these files only translate.
//
// Loaded before the program's code (--pre-js), so they see Module. They
// come in this order (toolkit/web/CMakeLists.txt), one concern each:
//   dom.js           the tables and the state the others share
//   dom_window.js    the window and its fit to the screen
//   dom_controls.js  the controls, their texts and fills, the timers
//   dom_grid.js      grids and tab bars
//   dom_input.js     keys, pointer, focus, the caret, the typing filter
//   dom_files.js     files, drops and pastes
//   dom_code.js      code boxes, and the editor they load when first shown
// Each file adds its part of tkDom, which web_backend.cpp calls by name,
// and puts what the other files call of it into tkDomShared. No file calls
// another's functions before the program runs, when all are in place: each
// reaches them, and the state they share, through tkDomShared at the time
// of the call. web_backend.cpp finds tkDom on the global object, and the
// browser tests read the window's state through tkDomShared there: the
// site's minified scripts, closed in a function, put them there themselves.

var tkDom = globalThis.tkDom = {};

var tkDomShared = globalThis.tkDomShared = (function () {
  'use strict';

  // The core's neutral input kinds and phases (toolkit/backend.h), and the
  // layout's enumerations and constants (toolkit/toolkit.h). The toolkit's
  // tests hold each table to its C++ original (check_dom_enums.py).
  const Input = {
    KeyDown: 0, KeyUp: 1, LeftButtonUp: 2, DoubleClick: 3, FocusIn: 4, FocusOut: 5,
    Clicked: 6, Tick: 7, CloseRequested: 8, LeftButtonDown: 9, FileReceived: 10, Pasted: 11, Scrolled: 12,
    CellEdited: 13, CurrentCell: 14, Edited: 15, FileSaved: 16,
  };
  const Phase = { BeforeControl: 0, AfterControl: 1 };
  const Verdict = { Proceed: 0, Cancel: 1 };
  const Kind = {
    Label: 0, EditBox: 1, Button: 2, CheckBox: 3, Slider: 4, PictureBox: 5, ShapeBox: 6, Timer: 7, FrameTimer: 8,
    Grid: 9, TabBar: 10, CodeBox: 11,
  };
  const Shape = { Rectangle: 0, Ellipse: 1, Circle: 2 };
  const Alignment = { Left: 0, Centre: 1 };
  const InputMode = { Normal: 0, Integer: 1, IntegerText: 2 };
  const Step = { Line: 0, Polyline: 1, Rectangle: 2, Ellipse: 3, Polygon: 4, Text: 5 };
  // A grid cell's marks, which add up (CellMark, kCell...).
  const CellMark = { Plain: 0, Changed: 1, Shaded: 2, Current: 4, Flagged: 8 };
  // A code box's language, and the marks beside its lines, which add up
  // (LineMark, kLine...).
  const CodeLanguage = { C: 0, Assembly: 1 };
  const LineMark = { Plain: 0, Error: 1, Current: 2, Breakpoint: 4 };
  const GRID_SCROLL_BAR_WIDTH = 16;
  const WINDOW = -1;
  const DEFAULT_COLOR = 0xFF000000;
  const FRAME = { left: 3, right: 3, top: 23, bottom: 3 };
  // A file larger than this arrives cut to one byte more: enough for the
  // program to see that it is too big, without reading it all.
  const MAX_FILE_BYTES = 8 << 20;

  return {
    Input: Input,
    Phase: Phase,
    Verdict: Verdict,
    Kind: Kind,
    Shape: Shape,
    Alignment: Alignment,
    InputMode: InputMode,
    Step: Step,
    CellMark: CellMark,
    CodeLanguage: CodeLanguage,
    LineMark: LineMark,
    GRID_SCROLL_BAR_WIDTH: GRID_SCROLL_BAR_WIDTH,
    WINDOW: WINDOW,
    DEFAULT_COLOR: DEFAULT_COLOR,
    FRAME: FRAME,
    MAX_FILE_BYTES: MAX_FILE_BYTES,

    utf8Encoder: new TextEncoder(),
    utf8Decoder: new TextDecoder(),

    // The state the files share, read and written here at every use: a
    // copy kept in a file would miss another file's change.
    frame: null,     // the window's framed box
    client: null,    // its client area, where the controls sit
    controls: [],    // by control id: { kind, element, input, ... }
    focusRecorded: WINDOW,
    closed: false,
    scale: 1,        // the window's scale on the page: 1, or less to fit
    // The press a primary pointer holds on a control (or the free client
    // area): { id, element, pointerId, x, y }. Its release goes to that
    // control alone, once, wherever the pointer comes up.
    held: null,
  };
})();

// What the page hears beside its controls, each file's part in turn.
tkDom.listenToPage = function () {
  tkDomShared.listenToPagePointer();
  tkDomShared.listenToPageFiles();
  tkDomShared.listenToPageFit();
  tkDomShared.listenToPageKeys();
};
