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

// A file of the given name and bytes, in a DataTransfer as a drag or the
// file dialog carries it.
function conformanceFiles(name, bytes) {
  const files = new DataTransfer();
  files.items.add(new File([bytes], name));
  return files;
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

var conformanceUser = {
  held: null,  // the element a press holds and whether its mouse events follow

  press: function (id, keyCode, typed, autoRepeat) {
    const element = tkDom.focusElement(id);
    if (document.activeElement !== element) element.focus();
    const down = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, repeat: autoRepeat });
    Object.defineProperty(down, 'keyCode', { get: function () { return keyCode; } });
    if (!element.dispatchEvent(down) || typed === '' || typed.codePointAt(0) < 32) return;
    // A read-only box takes no typing: the browser announces none.
    if (element.readOnly) return;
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

  release: function (id, keyCode, autoRepeat) {
    const up = new KeyboardEvent('keyup', { bubbles: true, cancelable: true, repeat: autoRepeat });
    Object.defineProperty(up, 'keyCode', { get: function () { return keyCode; } });
    tkDom.focusElement(id).dispatchEvent(up);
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

  windowShown: function () {
    const frame = document.querySelector('.tk-window');
    return frame !== null && frame.style.display !== 'none';
  },
};
