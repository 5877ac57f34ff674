// Code boxes: a program's source with numbered lines coloured by its
// language, undo and redo, find, Tab to indent and marks beside the lines.
// The editor that does it (toolkit/web/codemirror, bundled into
// codemirror.js) weighs more than a whole program's page, and most visits
// never open a code box: the page fetches it only when a code box first
// shows. Until it has come, a plain multi-line box holds the text and takes
// the user's typing; the editor then takes its place with the text, the
// caret and the marks. Where it cannot come (offline, never fetched before)
// the plain box stays, and the code can still be written.
//
// The editor lives in a shadow root of the control's element: its style
// sheet is then a constructed one, which the pages' policy allows, where
// the style element it would add to a page's head is refused.

(function (dom, tkDom) {
  'use strict';

  // Not destructured: the optimiser of Debian's Emscripten drops a
  // destructuring declaration, taking the names it makes for unused.
  const Input = dom.Input, Phase = dom.Phase, Verdict = dom.Verdict;
  const CodeLanguage = dom.CodeLanguage, LineMark = dom.LineMark;
  const utf8Encoder = dom.utf8Encoder, utf8Decoder = dom.utf8Decoder;

  const EDITOR_SCRIPT = 'codemirror.js';
  const DEFAULT_FONT_HEIGHT = 12;
  // A phone's browser zooms the page in on a box whose text is smaller than
  // this when it takes the focus, and leaves it zoomed. A phone or a tablet
  // is told by its finger for a pointer, or a pointer that cannot hover.
  const TOUCH_FONT_HEIGHT = 16;
  const TOUCH_SCREEN = '(pointer: coarse), (hover: none)';
  // The editor's face (codemirror/editor.js), for the plain box before it.
  const CODE_FACE = '"DejaVu Sans Mono", "Liberation Mono", Consolas, Menlo, "AR PL UMing CN", "SimSun", monospace';
  // The names the editor knows the marks by.
  const MARK_NAMES = [[LineMark.Error, 'error'], [LineMark.Current, 'current'], [LineMark.Breakpoint, 'breakpoint']];

  let editorLoad = null;  // the factory on its way, once asked for
  let listeningToViewport = false;

  // The editor's script of the page's own build: the site's pages ask for
  // every file by the build's version (Module.locateFile, site.js), and the
  // service worker keeps it under that.
  function editorScript() {
    const locate = Module['locateFile'];
    return typeof locate === 'function' ? locate(EDITOR_SCRIPT, '') : EDITOR_SCRIPT;
  }

  // A page the service worker did not yet control when it asked for the
  // editor (a first visit, where the worker installs after the first paint)
  // asks for it once more when the worker has taken over, so that the
  // worker keeps it for use offline; the browser's own cache answers.
  function keptForOffline(url, controlledWhenAsked) {
    const workers = navigator.serviceWorker;
    if (!workers || controlledWhenAsked) return;
    const again = function () { fetch(url).catch(function () {}); };
    if (workers.controller) again(); else workers.addEventListener('controllerchange', again, { once: true });
  }

  function loadEditor() {
    if (globalThis.tkCodeEditor) return Promise.resolve(globalThis.tkCodeEditor);
    if (editorLoad) return editorLoad;
    editorLoad = new Promise(function (resolve, reject) {
      const script = document.createElement('script');
      const controlled = !!(navigator.serviceWorker && navigator.serviceWorker.controller);
      script.src = editorScript();
      script.addEventListener('load', function () {
        if (!globalThis.tkCodeEditor) {
          reject(new Error(EDITOR_SCRIPT + ' made no editor'));
          return;
        }
        keptForOffline(script.src, controlled);
        resolve(globalThis.tkCodeEditor);
      });
      script.addEventListener('error', function () {
        script.remove();
        reject(new Error(EDITOR_SCRIPT + ' could not be fetched'));
      });
      document.head.appendChild(script);
    });
    // Asked for again the next time a code box shows: the network may be
    // back by then.
    editorLoad.catch(function () { editorLoad = null; });
    return editorLoad;
  }

  function languageName(language) {
    return language === CodeLanguage.Assembly ? 'asm51' : 'c';
  }

  function markNames(marks) {
    return MARK_NAMES.filter(function (entry) { return marks & entry[0]; }).map(function (entry) { return entry[1]; });
  }

  function namedMarks(control) {
    const named = new Map();
    control.marks.forEach(function (marks, line) { named.set(line, markNames(marks)); });
    return named;
  }

  function fontHeight(row) {
    const height = row.fontHeight > 0 ? row.fontHeight : DEFAULT_FONT_HEIGHT;
    const touch = window.matchMedia && window.matchMedia(TOUCH_SCREEN).matches;
    return touch ? Math.max(height, TOUCH_FONT_HEIGHT) : height;
  }

  // The box's keys go to the core before the editor sees them, as a key
  // down does for every control (dom_input.js), and never on to the page's
  // own listener, which hears only the keys of the window itself: F5, Esc
  // and the rest reach the window's handlers through the core, with the
  // box named.
  function listenKeys(element, id) {
    element.addEventListener('keydown', function (event) {
      if (event.isComposing) return;
      if (dom.deliver(Input.KeyDown, id, Phase.BeforeControl, event) === Verdict.Cancel) {
        event.preventDefault();
        event.stopPropagation();
      }
    }, true);
    element.addEventListener('keydown', function (event) { event.stopPropagation(); });
    element.addEventListener('keyup', function (event) {
      event.stopPropagation();
      if (!event.isComposing) dom.deliver(Input.KeyUp, id, Phase.AfterControl, event);
    });
  }

  // The focus comes to the box and leaves it as a whole: moving between the
  // editor's text and its find panel, or from the plain box to the editor
  // that takes its place, is neither.
  function listenFocus(holder, id, control) {
    holder.addEventListener('focusin', function (event) {
      if (event.relatedTarget && holder.contains(event.relatedTarget)) return;
      control.focusSeen = true;
      dom.deliver(Input.FocusIn, id, Phase.AfterControl, null);
    });
    holder.addEventListener('focusout', function (event) {
      if (event.relatedTarget && holder.contains(event.relatedTarget)) return;
      dom.deliver(Input.FocusOut, id, Phase.AfterControl, null);
    });
  }

  // The pointer in the box is the editor's: a press that places the caret,
  // a drag that selects, a long press's menu of paste and copy. None of it
  // reaches the window's client area, which would hold the pointer for the
  // window. A click on the margin comes from the editor as Clicked.
  function listenPointer(holder) {
    for (const type of ['pointerdown', 'pointerup', 'dblclick']) {
      holder.addEventListener(type, function (event) { event.stopPropagation(); });
    }
    holder.addEventListener('mouseup', function (event) {
      event.stopPropagation();
      // The editor ends a drag that selects on the document's mouse-up,
      // which stopping it here would keep from the document: it gets one of
      // its own.
      const init = {};
      for (const key of ['clientX', 'clientY', 'screenX', 'screenY', 'button', 'buttons', 'ctrlKey', 'shiftKey',
        'altKey', 'metaKey', 'detail']) {
        init[key] = event[key];
      }
      document.dispatchEvent(new MouseEvent('mouseup', init));
    });
  }

  // The user's change of the text: the page side counts it at once, for the
  // backend's copy of the text; the core hears of it once the editor has
  // finished its update, for a handler may write to the box.
  function edited(id, control) {
    ++control.revision;
    queueMicrotask(function () {
      if (dom.controls[id] === control) dom.deliver(Input.Edited, id, Phase.AfterControl, null);
    });
  }

  // Where the on-screen keyboard takes the lower part of the screen, the
  // caret of the box being typed into stays in view.
  function listenToViewport() {
    if (listeningToViewport || !window.visualViewport) return;
    listeningToViewport = true;
    window.visualViewport.addEventListener('resize', function () {
      for (const control of dom.controls) {
        if (control && control.editor && control.element.contains(document.activeElement)) {
          control.editor.revealCaret();
        }
      }
    });
  }

  function createCodeBox(id, row) {
    const holder = document.createElement('div');
    holder.className = 'tk-code';
    dom.place(holder, row);
    // The two-tone sunken edge of the fields, round a white face.
    holder.style.border = '2px solid transparent';
    holder.style.background = 'var(--tk-sunken)';
    const background = row.backColor !== dom.DEFAULT_COLOR ? dom.css(row.backColor) : '#ffffff';
    holder.style.backgroundColor = background;
    holder.style.overflow = 'hidden';
    holder.style.userSelect = 'text';
    holder.style.webkitUserSelect = 'text';
    const label = row.label !== '' ? row.label : row.name;
    const size = fontHeight(row);

    const box = document.createElement('textarea');
    box.value = row.text;
    // Focus, selection and copying stay; typing and pasting change nothing.
    box.readOnly = row.readOnly;
    box.setAttribute('aria-label', label);
    box.setAttribute('wrap', 'off');
    box.spellcheck = false;
    box.autocomplete = 'off';
    box.setAttribute('autocorrect', 'off');
    box.setAttribute('autocapitalize', 'off');
    Object.assign(box.style, {
      display: 'block', width: '100%', height: '100%', boxSizing: 'border-box', margin: '0', border: '0',
      padding: '0 2px', outline: 'none', resize: 'none', whiteSpace: 'pre', overflow: 'auto',
      background: background, color: '#000000', font: size + 'px/1.3 ' + CODE_FACE,
    });
    holder.appendChild(box);

    const control = {
      element: holder,
      input: box,   // what takes the focus: the plain box, then the editor's text
      codeBox: true,
      revision: 0,
      pending: '',
      language: CodeLanguage.C,
      marks: new Map(),  // by line: LineMark bits, kept whatever the text
      editor: null,
      loading: false,
      label: label,
      fontSize: size,
      background: background,
      readOnly: row.readOnly,
    };
    box.addEventListener('input', function () { edited(id, control); });
    listenKeys(box, id);
    listenFocus(holder, id, control);
    listenPointer(holder);
    // A paste into the box is the box's, never the window's.
    holder.addEventListener('paste', function (event) { event.stopPropagation(); });
    control.shown = function () { bringEditor(id, control); };
    listenToViewport();
    return control;
  }

  // Once the box is laid out (not on a hidden tab page, nor in a window not
  // yet shown), the editor is fetched and takes the plain box's place.
  function bringEditor(id, control) {
    if (control.editor || control.loading || control.element.getClientRects().length === 0) return;
    control.loading = true;
    loadEditor().then(function (factory) {
      control.loading = false;
      if (dom.controls[id] === control && !control.editor) placeEditor(id, control, factory);
    }, function () {
      control.loading = false;
    });
  }

  function placeEditor(id, control, factory) {
    const box = control.input;
    const backward = box.selectionDirection === 'backward';
    const root = control.element.attachShadow({ mode: 'open' });
    const editor = factory.create({
      parent: root,
      text: box.value,
      language: languageName(control.language),
      marks: namedMarks(control),
      anchor: backward ? box.selectionEnd : box.selectionStart,
      head: backward ? box.selectionStart : box.selectionEnd,
      scrollTop: box.scrollTop,
      label: control.label,
      fontSize: control.fontSize,
      background: control.background,
      readOnly: control.readOnly,
      onEdited: function () { edited(id, control); },
      onMarginClick: function (line) { dom.deliver(Input.Clicked, id, Phase.AfterControl, null, 0, line); },
    });
    listenKeys(editor.element, id);
    control.editor = editor;
    control.input = editor.contentElement;
    // The focus moves within the box, from the plain box to the editor,
    // before the plain box goes: no focus event leaves the box.
    if (document.activeElement === box) {
      editor.focus();
      editor.revealCaret();
    }
    box.remove();
  }

  function text(control) {
    return control.editor ? control.editor.text() : control.input.value;
  }

  // The caret's line in the plain box: the line breaks before it, plus one.
  function plainCaretLine(box) {
    const caret = box.selectionDirection === 'backward' ? box.selectionStart : box.selectionEnd;
    let line = 1;
    for (let at = box.value.indexOf('\n'); at >= 0 && at < caret; at = box.value.indexOf('\n', at + 1)) ++line;
    return line;
  }

  function setPlainCaretLine(box, line) {
    let start = 0;
    for (let at = 1; at < line; ++at) {
      const next = box.value.indexOf('\n', start);
      if (next < 0) break;
      start = next + 1;
    }
    box.setSelectionRange(start, start);
    const lineHeight = parseFloat(getComputedStyle(box).lineHeight) || 16;
    const before = box.value.slice(0, start).split('\n').length - 1;
    box.scrollTop = Math.max(0, (before + 0.5) * lineHeight - box.clientHeight / 2);
  }

  dom.createCodeBox = createCodeBox;

  Object.assign(tkDom, {
    // The text as UTF-8 bytes, for the backend, and the count of its
    // changes, so that the backend converts a text it read before once.
    codeTextBytes: function (id) {
      return utf8Encoder.encode(text(dom.controls[id]));
    },

    codeRevision: function (id) {
      return dom.controls[id].revision;
    },

    // A new text (UTF-8 bytes, or null for the text the box holds), started
    // afresh: nothing to undo, the caret on line 1, the top in view. Returns
    // the box's revision when it holds the text as written, -1 where line
    // breaks of another kind than "\n" were made "\n".
    setCodeText: function (id, bytes) {
      const control = dom.controls[id];
      const written = bytes === null ? text(control) : utf8Decoder.decode(bytes);
      ++control.revision;
      if (control.editor) {
        control.editor.setText(written);
      } else {
        const box = control.input;
        box.value = written;
        box.setSelectionRange(0, 0);
        box.scrollTop = 0;
        box.scrollLeft = 0;
      }
      return written.indexOf('\r') < 0 ? control.revision : -1;
    },

    setCodeLanguage: function (id, language) {
      const control = dom.controls[id];
      control.language = language;
      if (control.editor) control.editor.setLanguage(languageName(language));
    },

    setLineMarks: function (id, line, marks) {
      const control = dom.controls[id];
      if (marks === LineMark.Plain) control.marks.delete(line); else control.marks.set(line, marks);
      if (control.editor) control.editor.setMarks(namedMarks(control));
    },

    caretLine: function (id) {
      const control = dom.controls[id];
      return control.editor ? control.editor.caretLine() : plainCaretLine(control.input);
    },

    setCaretLine: function (id, line) {
      const control = dom.controls[id];
      if (control.editor) control.editor.setCaretLine(line); else setPlainCaretLine(control.input, line);
    },

    // For tests: the box's editor once it has come, null before.
    codeEditor: function (id) {
      const control = dom.controls[id];
      return control && control.editor ? control.editor : null;
    },
  });
})(tkDomShared, tkDom);
