// The user's side of the contract cases on the browser backend: input
// dispatched to the elements the backend made. Loaded after the backend's
// own page side (--pre-js), for web_driver.cpp.

// Every line the cases print is kept in the page too, for a test driver that
// cannot hear the page's console (classic WebDriver has no console events).
var conformanceOutput = [];
Module.print = function (text) {
  conformanceOutput.push(text);
  console.log(text);
};
Module.printErr = function (text) {
  conformanceOutput.push(text);
  console.warn(text);
};

// Where a point of a control, in the window's pixels, lies on the page.
function conformancePoint(element, x, y) {
  const box = element.getBoundingClientRect();
  return { clientX: box.left + x * tkDom.scale(), clientY: box.top + y * tkDom.scale() };
}

// The events of a mouse's left button, as the engines send them: the
// pointer's first, then the mouse's.
function conformancePointer(type, element, at, buttons) {
  return element.dispatchEvent(new PointerEvent(type, Object.assign({
    bubbles: true, cancelable: true, composed: true, pointerId: 1, pointerType: 'mouse', isPrimary: true,
    button: 0, buttons: buttons,
  }, at)));
}

function conformanceMouse(type, element, at, clicks, buttons) {
  return element.dispatchEvent(new MouseEvent(type, Object.assign({
    bubbles: true, cancelable: true, composed: true, button: 0, buttons: buttons, detail: clicks,
  }, at)));
}

// Files of the given names and bytes, in a DataTransfer as a drag or the
// file dialog carries them: [{ name, bytes }], or one file's name and bytes.
function conformanceFiles(name, bytes) {
  const files = new DataTransfer();
  const each = Array.isArray(name) ? name : [{ name: name, bytes: bytes }];
  for (const file of each) files.items.add(new File([file.bytes], file.name));
  return files;
}

// The key a key code names, as a browser reports it beside the code: the
// character typed for a printable key.
const CONFORMANCE_KEYS = {
  8: 'Backspace', 9: 'Tab', 13: 'Enter', 16: 'Shift', 17: 'Control', 18: 'Alt', 27: 'Escape', 32: ' ',
  33: 'PageUp', 34: 'PageDown', 35: 'End', 36: 'Home', 37: 'ArrowLeft', 38: 'ArrowUp', 39: 'ArrowRight',
  40: 'ArrowDown', 46: 'Delete', 113: 'F2',
};

function conformanceKey(type, keyCode, typed, autoRepeat) {
  const printable = typed !== '' && typed.codePointAt(0) >= 32;
  const key = new KeyboardEvent(type, {
    bubbles: true, cancelable: true, repeat: !!autoRepeat, key: printable ? typed : CONFORMANCE_KEYS[keyCode] || '',
  });
  Object.defineProperty(key, 'keyCode', { get: function () { return keyCode; } });
  return key;
}

// What a screen reader names an element by: the elements aria-labelledby
// points at, else aria-label, else a field's label, else its text.
function conformanceName(element) {
  const labelledBy = (element.getAttribute('aria-labelledby') || '').trim();
  if (labelledBy !== '') {
    return labelledBy.split(/\s+/).map(function (id) { return document.getElementById(id); })
      .filter(Boolean).map(function (label) { return label.textContent.trim(); }).join(' ');
  }
  const label = (element.getAttribute('aria-label') || '').trim();
  if (label !== '') return label;
  if (element.labels && element.labels.length > 0) {
    return Array.from(element.labels).map(function (each) { return each.textContent.trim(); }).join(' ');
  }
  return element.textContent.trim();
}

// A grid's parts, as the page shows them: its scrolled view, its row
// height (the captions' row is as high as every row), and the element of a
// row the view holds (null for any other).
function conformanceGrid(id) {
  const element = tkDom.focusElement(id).closest('[role="grid"]');
  const view = element.closest('.tk-grid-view') || element.querySelector('.tk-grid-view');
  const rowHeight = element.querySelector('[role="row"][aria-rowindex="1"]').offsetHeight;
  const rowElement = function (row) {
    for (const each of view.querySelectorAll('[role="row"]')) {
      if (each.getAttribute('aria-rowindex') === String(row + 2) && each.getClientRects().length > 0) return each;
    }
    return null;
  };
  return { element: element, view: view, rowHeight: rowHeight, rowElement: rowElement };
}

// The mouse's left button clicked at the middle of an element: the
// pointer's and the mouse's events, the focus going where a press puts it.
function conformanceClick(element) {
  const box = element.getBoundingClientRect();
  const at = { clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 };
  conformancePointer('pointerdown', element, at, 1);
  if (conformanceMouse('mousedown', element, at, 1, 1)) {
    const focusable = element.closest('button, input, [tabindex]');
    if (focusable && document.activeElement !== focusable) focusable.focus();
  }
  conformancePointer('pointerup', element, at, 0);
  conformanceMouse('mouseup', element, at, 1, 0);
  conformanceMouse('click', element, at, 1, 0);
}

// A drag event carrying the transfer; an engine without DragEvent's
// constructor gets a mouse event with the transfer attached.
function conformanceDrag(type, at, transfer) {
  const init = Object.assign({ bubbles: true, cancelable: true, composed: true, dataTransfer: transfer }, at);
  const event = typeof DragEvent === 'function' ? new DragEvent(type, init) : new MouseEvent(type, init);
  if (event.dataTransfer !== transfer) Object.defineProperty(event, 'dataTransfer', { value: transfer });
  return event;
}

// Ctrl+V's key events.
function conformanceCtrlV(type) {
  const key = new KeyboardEvent(type, { bubbles: true, cancelable: true, ctrlKey: true, key: 'v', code: 'KeyV' });
  Object.defineProperty(key, 'keyCode', { get: function () { return 86; } });
  return key;
}

// A code box's editor, once it has come (web_driver.cpp waits for it).
function conformanceCode(id) {
  return tkDom.codeEditor(id);
}

// A key with modifiers (1 Ctrl, 2 Shift, 4 Alt), as a browser reports it
// to the editor: the character it types, or its name, in the case Shift
// gives a letter.
function conformanceCodeKey(type, keyCode, modifiers, typed) {
  const shift = (modifiers & 2) !== 0;
  let key = typed || CONFORMANCE_KEYS[keyCode] || '';
  if (!typed && keyCode >= 65 && keyCode <= 90) key = String.fromCharCode(shift ? keyCode : keyCode + 32);
  if (!typed && keyCode >= 48 && keyCode <= 57) key = String.fromCharCode(keyCode);
  if (!typed && keyCode >= 112 && keyCode <= 123) key = 'F' + (keyCode - 111);
  const event = new KeyboardEvent(type, {
    bubbles: true, cancelable: true, composed: true, key: key, ctrlKey: (modifiers & 1) !== 0, shiftKey: shift,
    altKey: (modifiers & 4) !== 0,
  });
  Object.defineProperty(event, 'keyCode', { get: function () { return keyCode; } });
  return event;
}

// The key code a character's key reports: a letter's capital, a digit,
// else none the editor looks at.
function conformanceKeyCodeOf(character) {
  const upper = character.toUpperCase();
  return /^[A-Z0-9]$/.test(upper) ? upper.charCodeAt(0) : 0;
}

// A line of the editor's text as laid out: its element, and its middle's
// height on the page, where the margin shows its number and its signs.
function conformanceCodeLine(editor, line) {
  const view = editor.view;
  if (line < 1 || line > view.state.doc.lines) return null;
  const at = view.domAtPos(view.state.doc.line(line).from);
  const element = (at.node.nodeType === Node.TEXT_NODE ? at.node.parentElement : at.node).closest('.cm-line') ||
    at.node.childNodes[at.offset];
  if (!element || !element.classList.contains('cm-line')) return null;
  const box = element.getBoundingClientRect();
  const y = (box.top + box.bottom) / 2;
  // The margin's part beside the line, in the margin the selector names.
  const beside = function (selector) {
    for (const part of view.dom.querySelectorAll(selector + ' .cm-gutterElement')) {
      const shown = part.getBoundingClientRect();
      if (shown.height > 0 && shown.top <= y && y < shown.bottom) return part;
    }
    return null;
  };
  return { element: element, y: y, beside: beside };
}

// The browser's download folder: a link clicked to download a file is
// read here instead, by the name it gives (the bytes, once read). The
// link's address is one of a Blob the page made, kept as it was made: the
// pages' policy lets no script fetch such an address.
var conformanceDownloads = {};
var conformanceBlobs = new Map();
(function () {
  const made = URL.createObjectURL;
  URL.createObjectURL = function (object) {
    const url = made.call(URL, object);
    conformanceBlobs.set(url, object);
    return url;
  };
})();
document.addEventListener('click', function (event) {
  const link = event.target;
  if (!link || link.tagName !== 'A' || !link.hasAttribute('download') || !conformanceBlobs.has(link.href)) return;
  event.preventDefault();
  conformanceDownloads[link.download] = conformanceBlobs.get(link.href).arrayBuffer()
    .then(function (buffer) { return new Uint8Array(buffer); });
}, true);

var conformanceUser = {
  held: null,  // the element a press holds and whether its mouse events follow

  // The bytes last downloaded under the name, none where nothing was.
  downloaded: function (name) {
    return conformanceDownloads[name] || Promise.resolve(new Uint8Array(0));
  },

  // The focus into the control first, unless it is in it already (in a
  // grid's edit, say).
  press: function (id, keyCode, typed, autoRepeat) {
    const element = tkDom.focusElement(id);
    if (!element.contains(document.activeElement)) element.focus();
    this.key(keyCode, typed, autoRepeat, element.contains(document.activeElement) ? document.activeElement : element);
  },

  // A key down where the focus is, and what it types: the key down may
  // have moved the focus (a grid opening its cell's edit), and the typing
  // goes where the focus is then, as in a browser.
  key: function (keyCode, typed, autoRepeat, target) {
    if (!(target || document.activeElement).dispatchEvent(conformanceKey('keydown', keyCode, typed, autoRepeat)) ||
        typed === '' || typed.codePointAt(0) < 32) {
      return;
    }
    this.type(typed);
  },

  // Text typed where the focus is, as the browser puts typing in.
  type: function (typed) {
    const element = document.activeElement;
    // Only a box takes typing; a read-only one takes none: the browser
    // announces none.
    if (!element.setRangeText || element.selectionStart === null || element.readOnly) return;
    // What the key types goes in as the browser puts typing in: announced by
    // a cancellable beforeinput, where the typing filter sees it, then
    // inserted over the selection.
    const before = new InputEvent('beforeinput', {
      bubbles: true, cancelable: true, inputType: 'insertText', data: typed,
    });
    if (!element.dispatchEvent(before)) return;
    element.setRangeText(typed, element.selectionStart, element.selectionEnd, 'end');
    element.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: typed }));
  },

  // The key up goes where the focus is: to the control, unless its key
  // down moved the focus inside it.
  release: function (id, keyCode, autoRepeat) {
    const element = tkDom.focusElement(id);
    const target = element.contains(document.activeElement) ? document.activeElement : element;
    target.dispatchEvent(conformanceKey('keyup', keyCode, '', autoRepeat));
  },

  // A key pressed and let go where the focus is.
  stroke: function (keyCode, typed) {
    this.key(keyCode, typed || '', false);
    document.activeElement.dispatchEvent(conformanceKey('keyup', keyCode, '', false));
  },

  // The left button down at x, y of the control. A cancelled pointerdown
  // keeps the mouse's own events of the press from the page.
  pressButton: function (id, x, y) {
    const element = tkDom.focusElement(id);
    const at = conformancePoint(element, x, y);
    const mouseEvents = conformancePointer('pointerdown', element, at, 1);
    if (mouseEvents) conformanceMouse('mousedown', element, at, 1, 1);
    this.held = { element: element, mouseEvents: mouseEvents };
  },

  // The button up at x, y of the pressed control's coordinates, maybe off
  // it. The press captured the pointer: the engines send the release, the
  // mouse-up and the end of the capture to the pressed control wherever the
  // button comes up, and Chromium and Firefox its click too, which the
  // backend refuses when the button came up off the control.
  releaseButton: function (id, x, y) {
    const held = this.held || { element: tkDom.focusElement(id), mouseEvents: true };
    this.held = null;
    const element = held.element;
    const at = conformancePoint(element, x, y);
    conformancePointer('pointerup', element, at, 0);
    if (held.mouseEvents) conformanceMouse('mouseup', element, at, 1, 0);
    element.dispatchEvent(new PointerEvent('lostpointercapture', Object.assign({
      bubbles: true, composed: true, pointerId: 1, pointerType: 'mouse', isPrimary: true,
    }, at)));
    conformanceMouse('click', element, at, 1, 0);
  },

  doubleClick: function (id, x, y) {
    const element = tkDom.focusElement(id);
    const at = conformancePoint(element, x, y);
    for (const clicks of [1, 2]) {
      conformancePointer('pointerdown', element, at, 1);
      conformanceMouse('mousedown', element, at, clicks, 1);
      conformancePointer('pointerup', element, at, 0);
      conformanceMouse('mouseup', element, at, clicks, 0);
      conformanceMouse('click', element, at, clicks, 0);
    }
    conformanceMouse('dblclick', element, at, 2, 0);
  },

  paste: function (id, text) {
    const field = tkDom.focusElement(id);
    field.value = text;
    field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste' }));
  },

  // Ctrl+V with the focus on the control: the key down, the paste event with
  // the clipboard's text unless the key down was cancelled, and where
  // nothing cancelled the paste either, the text put over the selection of
  // a box the user can type into, as the browser pastes; the key up.
  pasteKey: function (id, text) {
    const element = tkDom.focusElement(id);
    if (document.activeElement !== element) element.focus();
    if (element.dispatchEvent(conformanceCtrlV('keydown'))) {
      const clipboard = new DataTransfer();
      clipboard.setData('text/plain', text);
      const paste = new ClipboardEvent('paste', {
        bubbles: true, cancelable: true, composed: true, clipboardData: clipboard,
      });
      if (paste.clipboardData !== clipboard) Object.defineProperty(paste, 'clipboardData', { value: clipboard });
      const typable = (element.tagName === 'TEXTAREA' || element.tagName === 'INPUT') && !element.readOnly &&
        !element.disabled && element.type !== 'checkbox' && element.type !== 'range';
      if (element.dispatchEvent(paste) && typable) {
        const before = new InputEvent('beforeinput', {
          bubbles: true, cancelable: true, inputType: 'insertFromPaste', data: text,
        });
        if (element.dispatchEvent(before)) {
          element.setRangeText(text, element.selectionStart, element.selectionEnd, 'end');
          element.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste', data: text }));
        }
      }
    }
    element.dispatchEvent(conformanceCtrlV('keyup'));
  },

  // The user picks the file in the dialog the backend's input opened.
  chooseInDialog: function (name, bytes) {
    const input = document.querySelector('input.tk-file');
    input.files = conformanceFiles(name, bytes).files;
    input.dispatchEvent(new Event('input', { bubbles: true, composed: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
  },

  // Several files picked at once, in this order: each staged, then the
  // dialog's answer given (a dialog that takes one file would refuse it).
  staged: [],

  stageFile: function (name, bytes) {
    this.staged.push({ name: name, bytes: bytes });
  },

  chooseStaged: function () {
    const input = document.querySelector('input.tk-file');
    const files = this.staged;
    this.staged = [];
    if (!input.multiple && files.length > 1) throw new Error('the file dialog takes one file only');
    input.files = conformanceFiles(files).files;
    input.dispatchEvent(new Event('input', { bubbles: true, composed: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
  },

  cancelDialog: function () {
    document.querySelector('input.tk-file').dispatchEvent(new Event('cancel', { bubbles: true }));
  },

  // A file dragged in from elsewhere, over the control and dropped on it;
  // the drop comes only where a dragover was cancelled, as in a browser.
  dropFile: function (id, name, bytes) {
    const element = tkDom.focusElement(id);
    const box = element.getBoundingClientRect();
    const at = { clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 };
    const transfer = conformanceFiles(name, bytes);
    element.dispatchEvent(conformanceDrag('dragenter', at, transfer));
    if (element.dispatchEvent(conformanceDrag('dragover', at, transfer))) return;
    element.dispatchEvent(conformanceDrag('drop', at, transfer));
  },

  selection: function (id) {
    const field = tkDom.focusElement(id);
    return field.value.substring(field.selectionStart, field.selectionEnd);
  },

  // Laid out, as against hidden with its page or never shown (a timer).
  shown: function (id) {
    const element = tkDom.focusElement(id);
    return !!element && element.nodeType === 1 && element.getClientRects().length > 0;
  },

  heardName: function (id) {
    return conformanceName(tkDom.focusElement(id));
  },

  // The view scrolled as the wheel, the scroll bar or a finger scrolls it:
  // the browser moves it, and tells the page with a scroll event.
  scrollGrid: function (id, row) {
    const grid = conformanceGrid(id);
    grid.view.scrollTop = row * grid.rowHeight;
  },

  clickCell: function (id, row, column) {
    const shown = conformanceGrid(id).rowElement(row);
    if (shown) conformanceClick(shown.querySelectorAll('[role="gridcell"], [role="rowheader"]')[column]);
  },

  // From the keyboard, as a user reaches a cell: the focus into the grid,
  // the arrows to the cell (a first one where there is no current cell),
  // F2, the new text typed over the old, Enter or Esc. A double click would
  // open the edit too, but its clicks would choose the cell.
  editCell: function (id, row, column, typed, commit) {
    const grid = conformanceGrid(id);
    grid.element.focus();
    const current = function () { return tkDom.gridCurrent(id); };
    if (current()[0] < 0) this.stroke(40);
    for (let guard = 0; guard < 1000 && current()[0] !== row; ++guard) this.stroke(current()[0] < row ? 40 : 38);
    for (let guard = 0; guard < 100 && current()[1] !== column; ++guard) this.stroke(current()[1] < column ? 39 : 37);
    this.stroke(113);
    const edit = document.activeElement;
    if (edit === grid.element || !grid.element.contains(edit)) return;  // the cell takes no typing
    edit.select();
    for (const character of typed) this.type(character);
    this.stroke(commit ? 13 : 27);
  },

  // A cell's text while its row lies whole in the view; "" otherwise.
  shownCell: function (id, row, column) {
    const grid = conformanceGrid(id);
    const shown = grid.rowElement(row);
    if (!shown) return '';
    // Below the captions' row, which stays at the view's top.
    const top = shown.offsetTop + shown.offsetParent.offsetTop - grid.view.scrollTop;
    if (top < grid.rowHeight - 0.5 || top + shown.offsetHeight > grid.view.clientHeight + 0.5) return '';
    return shown.querySelectorAll('[role="gridcell"], [role="rowheader"]')[column].textContent;
  },

  heardCell: function (id, row, column) {
    const shown = conformanceGrid(id).rowElement(row);
    return shown ? conformanceName(shown.querySelectorAll('[role="gridcell"], [role="rowheader"]')[column]) : '';
  },

  shownTop: function (id) {
    const grid = conformanceGrid(id);
    return Math.round(grid.view.scrollTop / grid.rowHeight);
  },

  choosePage: function (id, page) {
    conformanceClick(tkDom.focusElement(id).closest('[role="tablist"]').querySelectorAll('[role="tab"]')[page]);
  },

  shownPage: function (id) {
    const tabs = tkDom.focusElement(id).closest('[role="tablist"]').querySelectorAll('[role="tab"]');
    return Array.prototype.findIndex.call(tabs, function (tab) { return tab.getAttribute('aria-selected') === 'true'; });
  },

  // One character typed at the editor's caret, as a keyboard types it: the
  // key down, which the editor's keys act on (Enter among them), and where
  // nothing took it, the character put in as the browser puts typing into
  // an editable element; the key up.
  typeCodeCharacter: function (id, character) {
    const editor = conformanceCode(id);
    if (!editor) return;
    if (!editor.element.contains(editor.element.getRootNode().activeElement)) editor.focus();
    const target = editor.element.getRootNode().activeElement || editor.contentElement;
    const enter = character === '\n';
    const keyCode = enter ? 13 : conformanceKeyCodeOf(character);
    const typed = enter ? '' : character;
    if (target.dispatchEvent(conformanceCodeKey('keydown', keyCode, 0, typed)) && !enter) {
      document.execCommand('insertText', false, character);
    }
    target.dispatchEvent(conformanceCodeKey('keyup', keyCode, 0, typed));
  },

  pressInCode: function (id, keyCode, modifiers) {
    const editor = conformanceCode(id);
    if (!editor) return;
    if (!editor.element.contains(editor.element.getRootNode().activeElement)) editor.focus();
    const target = editor.element.getRootNode().activeElement || editor.contentElement;
    target.dispatchEvent(conformanceCodeKey('keydown', keyCode, modifiers, ''));
    target.dispatchEvent(conformanceCodeKey('keyup', keyCode, modifiers, ''));
  },

  // A click in the margin at the middle of the line, on what lies there.
  clickLineMargin: function (id, line) {
    const editor = conformanceCode(id);
    const placed = editor && conformanceCodeLine(editor, line);
    if (!placed) return;
    const numbers = editor.view.dom.querySelector('.cm-lineNumbers').getBoundingClientRect();
    const at = { clientX: numbers.left + numbers.width / 2, clientY: placed.y };
    const element = editor.element.getRootNode().elementFromPoint(at.clientX, at.clientY);
    if (!element) return;
    conformancePointer('pointerdown', element, at, 1);
    conformanceMouse('mousedown', element, at, 1, 1);
    conformancePointer('pointerup', element, at, 0);
    conformanceMouse('mouseup', element, at, 1, 0);
    conformanceMouse('click', element, at, 1, 0);
  },

  // The text of the lines laid out, as the short texts of the cases are
  // whole.
  shownCode: function (id) {
    const editor = conformanceCode(id);
    if (!editor) return '';
    return Array.from(editor.contentElement.querySelectorAll('.cm-line'), function (line) {
      return line.textContent;
    }).join('\n');
  },

  // A mark is shown where its sign stands in the margin beside the line,
  // and for an error or the current line, where the line has its ground.
  shownLineMarks: function (id, line) {
    const editor = conformanceCode(id);
    const placed = editor && conformanceCodeLine(editor, line);
    if (!placed) return 0;
    const sign = placed.beside('.tk-marks');
    const text = placed.element;
    const Mark = tkDomShared.LineMark;
    let marks = 0;
    const has = function (part) { return !!sign && sign.querySelector('.tk-sign-' + part) !== null; };
    const ground = function (part) { return !!text && text.classList.contains('tk-line-' + part); };
    if (has('error') && ground('error')) marks |= Mark.Error;
    if (has('current') && ground('current')) marks |= Mark.Current;
    if (has('breakpoint')) marks |= Mark.Breakpoint;
    return marks;
  },

  shownCaretLine: function (id) {
    const editor = conformanceCode(id);
    if (!editor) return 0;
    const state = editor.view.state;
    return state.doc.lineAt(state.selection.main.head).number;
  },

  // The character at the line and column (from 1) is drawn in an element
  // of its own whose colour is not the line's.
  shownColoured: function (id, line, column) {
    const editor = conformanceCode(id);
    if (!editor) return false;
    editor.settle();
    const view = editor.view;
    if (line < 1 || line > view.state.doc.lines) return false;
    const start = view.state.doc.line(line);
    if (column < 1 || column > start.length) return false;
    const after = view.domAtPos(start.from + column);
    let element;
    if (after.node.nodeType === Node.TEXT_NODE && after.offset > 0) {
      element = after.node.parentElement;
    } else {
      const before = after.node.childNodes[after.offset - 1];
      if (!before) return false;
      element = before.nodeType === Node.TEXT_NODE ? after.node : before;
    }
    const lineElement = element.closest('.cm-line');
    if (!lineElement || element === lineElement) return false;
    return getComputedStyle(element).color !== getComputedStyle(lineElement).color;
  },

  windowShown: function () {
    const frame = document.querySelector('.tk-window');
    return frame !== null && frame.style.display !== 'none';
  },
};
