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

var conformanceUser = {
  press: function (id, keyCode, typed, autoRepeat) {
    const element = tkDom.focusElement(id);
    if (document.activeElement !== element) element.focus();
    const down = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, repeat: autoRepeat });
    Object.defineProperty(down, 'keyCode', { get: function () { return keyCode; } });
    if (!element.dispatchEvent(down) || typed === '' || typed.codePointAt(0) < 32) return;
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

  doubleClick: function (id, x, y) {
    const element = tkDom.focusElement(id);
    const box = element.getBoundingClientRect();
    const steps = [['mousedown', 1], ['mouseup', 1], ['click', 1], ['mousedown', 2], ['mouseup', 2], ['click', 2],
                   ['dblclick', 2]];
    for (const step of steps) {
      element.dispatchEvent(new MouseEvent(step[0], {
        bubbles: true, cancelable: true, button: 0, detail: step[1], clientX: box.left + x, clientY: box.top + y,
      }));
    }
  },

  paste: function (id, text) {
    const field = tkDom.focusElement(id);
    field.value = text;
    field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste' }));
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
