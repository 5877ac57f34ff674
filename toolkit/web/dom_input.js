// The page's input, handed to the toolkit core: keys, the pointer (a held
// press, a finger's double tap), the focus and the caret a press puts into
// a field, and the typing filter of the integer fields.

(function (dom, tkDom) {
  'use strict';

  // Not destructured: the optimiser of Debian's Emscripten drops a
  // destructuring declaration, taking the names it makes for unused.
  const Input = dom.Input, Phase = dom.Phase, Verdict = dom.Verdict, Kind = dom.Kind, WINDOW = dom.WINDOW;

  // Two taps of a finger make a double click when they come this close.
  const DOUBLE_TAP_MS = 500;
  const DOUBLE_TAP_PX = 24;

  let lastPointer = 'mouse';
  // Set when a held press was released by its pointer: the mouse-up the
  // browser makes of the same release then says nothing new.
  let releaseDelivered = false;
  // The control whose coming click a release outside it refuses: under the
  // pointer's capture, some engines click the control wherever the button
  // comes up, where a desktop button is clicked only over itself.
  let clickRefused = null;

  function deliver(kind, id, phase, event, x, y, fromPopup, time) {
    const keyCode = event && 'keyCode' in event ? neutralKeyCode(event) : 0;
    const modifiers = event ? (event.ctrlKey ? 1 : 0) | (event.shiftKey ? 2 : 0) | (event.altKey ? 4 : 0) : 0;
    return Module.tkDeliver(kind, id, phase, keyCode, modifiers, x | 0, y | 0,
                            !!(event && event.repeat), !!fromPopup, time || 0);
  }

  // Browsers report the codes the toolkit uses already; keypad digits are
  // reported as digits.
  function neutralKeyCode(event) {
    if (event.keyCode >= 96 && event.keyCode <= 105) return event.keyCode - 48;
    return event.keyCode;
  }

  // In the control's own pixels, whatever the window's scale on the page;
  // a point in a small control's grown reach is the nearest on its face.
  function pointIn(element, event) {
    return tkPlace.pointOn(element, event.clientX, event.clientY, dom.scale);
  }

  function inside(element, event) {
    return tkPlace.reaches(element, event.clientX, event.clientY);
  }

  // The held press's release, from the pointer's own release (event) or
  // from the browser taking the pointer away (null: the press's point).
  function releaseHeld(event) {
    const press = dom.held;
    dom.held = null;
    let at = [press.x, press.y];
    if (event) {
      at = pointIn(press.element, event);
      if (!inside(press.element, event)) {
        clickRefused = press.element;
        setTimeout(function () { clickRefused = null; }, 0);
      }
    }
    deliver(Input.LeftButtonUp, press.id, Phase.AfterControl, event, at[0], at[1]);
  }

  // Mouse input belongs to the control it happens on, never to the window.
  // The left button or a finger going down holds the control, like a key,
  // until it comes up: the pointer is captured, so that its release comes
  // back to the control even off it; a finger held still is neither a
  // scroll nor a context menu (the style sheet and the contextmenu
  // listener see to that). A finger's taps arrive as mouse clicks too; its
  // two taps in quick succession are the double click, whether the browser
  // makes a dblclick of them or not. A control made of parts the user
  // clicks (a grid's cells, a tab bar's tabs) keeps the pointer uncaptured
  // (options.capture false): under a capture, the click would go to the
  // whole control instead of the part, and a finger could not scroll a grid.
  function listenMouse(element, id, options) {
    const capture = !options || options.capture !== false;
    let lastTap = null;
    element.addEventListener('pointerdown', function (event) {
      event.stopPropagation();
      if (!event.isPrimary || event.button !== 0) return;
      if (dom.held) releaseHeld(null);
      const at = pointIn(element, event);
      dom.held = { id: id, element: element, pointerId: event.pointerId, x: at[0], y: at[1] };
      // A slider's knob follows the pointer by the slider's own means, which
      // WebKit gives up to a capture of the page's; and under a capture,
      // Chromium loses the caret a click puts into a field's selection to
      // the selection again at the next key. Their release is heard by the
      // document all the same.
      if (capture && element.type !== 'range' && !element.matches('input[type="text"], textarea')) {
        try {
          element.setPointerCapture(event.pointerId);
        } catch (error) {
          // A pointer the browser no longer knows: its release is the
          // document's pointerup all the same.
        }
      }
      deliver(Input.LeftButtonDown, id, Phase.AfterControl, event, at[0], at[1]);
    });
    element.addEventListener('lostpointercapture', function (event) {
      if (dom.held && dom.held.element === element && dom.held.pointerId === event.pointerId) releaseHeld(null);
    });
    // A long press would open the browser's menu over the control, or
    // select it; an edit box keeps its menu, which pastes and copies.
    element.addEventListener('contextmenu', function (event) {
      if (dom.held && dom.held.element === element && !(dom.controls[id] && dom.controls[id].editBox)) {
        event.preventDefault();
      }
    });
    // A mouse-up is the release only where no pointer event told of it:
    // with a second button still down, the left one's release is a mouse-up
    // alone.
    element.addEventListener('mouseup', function (event) {
      event.stopPropagation();
      if (event.button !== 0) return;
      if (releaseDelivered) {
        releaseDelivered = false;
        return;
      }
      if (dom.held) {
        releaseHeld(event);
        return;
      }
      const at = pointIn(element, event);
      deliver(Input.LeftButtonUp, id, Phase.AfterControl, event, at[0], at[1]);
    });
    element.addEventListener('dblclick', function (event) {
      event.stopPropagation();
      if (event.button !== 0 || lastPointer === 'touch') return;
      const at = pointIn(element, event);
      deliver(Input.DoubleClick, id, Phase.AfterControl, event, at[0], at[1]);
    });
    element.addEventListener('pointerup', function (event) {
      if (event.pointerType !== 'touch' || !event.isPrimary) return;
      event.stopPropagation();
      const tap = { time: event.timeStamp, x: event.clientX, y: event.clientY };
      const double = lastTap !== null && tap.time - lastTap.time <= DOUBLE_TAP_MS &&
        Math.abs(tap.x - lastTap.x) <= DOUBLE_TAP_PX && Math.abs(tap.y - lastTap.y) <= DOUBLE_TAP_PX;
      lastTap = double ? null : tap;
      if (!double) return;
      const at = pointIn(element, event);
      // The tap's mouse-up comes after this; the double click follows it,
      // as with a mouse.
      setTimeout(function () { deliver(Input.DoubleClick, id, Phase.AfterControl, null, at[0], at[1]); }, 0);
    });
  }

  function listenKeys(element, id) {
    element.addEventListener('keydown', function (event) {
      event.stopPropagation();
      if (event.isComposing) return;
      if (deliver(Input.KeyDown, id, Phase.BeforeControl, event) === Verdict.Cancel) event.preventDefault();
    });
    // keyup comes once the key has done what it does, and browsers never
    // repeat it.
    element.addEventListener('keyup', function (event) {
      event.stopPropagation();
      if (event.isComposing) return;
      deliver(Input.KeyUp, id, Phase.AfterControl, event);
    });
  }

  // Where a single-line field's caret goes for a point on it: the nearest
  // place between characters, measured on a hidden copy of its text laid out
  // as the field lays it out, since no engine tells a page what lies under a
  // point inside a field's own text. The places run left to right, so that
  // a pasted million characters costs a few measurements.
  function caretNearest(field, clientX, scrollLeft) {
    const style = getComputedStyle(field);
    const box = field.getBoundingClientRect();
    const zoom = field.offsetWidth > 0 ? box.width / field.offsetWidth : 1;
    const copy = document.createElement('div');
    for (const property of ['fontFamily', 'fontSize', 'fontWeight', 'fontStyle', 'fontStretch', 'fontVariant',
      'fontKerning', 'fontFeatureSettings', 'letterSpacing', 'wordSpacing', 'textTransform', 'textAlign', 'direction']) {
      copy.style[property] = style[property];
    }
    // The text's box inside border and padding: engines differ in what
    // clientLeft and clientWidth of a field take in.
    const start = parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft);
    const inner = field.offsetWidth - start - parseFloat(style.borderRightWidth) - parseFloat(style.paddingRight);
    Object.assign(copy.style, {
      position: 'absolute', left: '0', top: '0', width: inner + 'px', padding: '0', border: '0', margin: '0',
      whiteSpace: 'pre', overflow: 'hidden', visibility: 'hidden', pointerEvents: 'none',
    });
    copy.setAttribute('aria-hidden', 'true');
    copy.textContent = field.value;
    field.parentNode.appendChild(copy);
    const text = copy.firstChild;
    const origin = copy.getBoundingClientRect().left;
    const x = clientX - box.left + (scrollLeft - start) * zoom;
    const range = document.createRange();
    const middle = function (from, to) {
      range.setStart(text, from);
      range.setEnd(text, to);
      const rect = range.getBoundingClientRect();
      return (rect.left + rect.right) / 2 - origin;
    };
    const length = field.value.length;
    let low = 0, high = length;
    while (low < high) {
      const at = (low + high) >> 1;
      if (middle(at, at + 1) < x) low = at + 1; else high = at;
    }
    // Never between the two halves of a character outside the basic plane.
    if (low > 0 && low < length && /[\uDC00-\uDFFF]/.test(field.value[low]) &&
        /[\uD800-\uDBFF]/.test(field.value[low - 1])) {
      low = middle(low - 1, low + 1) < x ? low + 1 : low - 1;
    }
    copy.remove();
    return low;
  }

  function listenFocus(element, id) {
    // A press that gives a field the focus puts the caret where it lands
    // once the focus-in has had its say, as on the desktop: the focus-in may
    // select the whole text, and the click still places the caret. Some
    // engines keep the focus-in's selection; every engine gets the same.
    // The focus comes while the press's mouse-down does its work, a tap's
    // too; a press that brings no focus is forgotten after it.
    let pressing = null;
    if (element.type === 'text') {
      element.addEventListener('mousedown', function (event) {
        if (event.button !== 0 || document.activeElement === element) return;
        const press = { x: event.clientX, scrollLeft: element.scrollLeft };
        pressing = press;
        setTimeout(function () { if (pressing === press) pressing = null; }, 0);
      });
    }
    element.addEventListener('focus', function () {
      const control = dom.controls[id];
      if (control) control.focusSeen = true;
      const press = pressing;
      pressing = null;
      deliver(Input.FocusIn, id, Phase.AfterControl, null);
      if (press && document.activeElement === element) {
        // Measured on the text as it lay under the pointer, and left there:
        // the focus-in's selection may have scrolled it.
        const caret = caretNearest(element, press.x, press.scrollLeft);
        element.setSelectionRange(caret, caret);
        element.scrollLeft = press.scrollLeft;
      }
    });
    element.addEventListener('blur', function () {
      dom.flush(id);
      deliver(Input.FocusOut, id, Phase.AfterControl, null);
    });
  }

  // The integer modes drop what a key or an input method types, character by
  // character, by the core's rule; a paste passes.
  function filterTyped(mode, text) {
    let kept = '';
    for (const character of text) {
      if (Module.tkAcceptsTyped(mode, character.codePointAt(0))) kept += character;
    }
    return kept;
  }

  function listenTypingFilter(element, mode) {
    element.addEventListener('beforeinput', function (event) {
      if (event.inputType !== 'insertText' || event.data === null) return;
      const kept = filterTyped(mode, event.data);
      if (kept === event.data) return;
      event.preventDefault();
      if (kept !== '') {
        element.setRangeText(kept, element.selectionStart, element.selectionEnd, 'end');
        element.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: kept }));
      }
    });
    let before = null;
    element.addEventListener('compositionstart', function () {
      before = { value: element.value, start: element.selectionStart, end: element.selectionEnd };
    });
    element.addEventListener('compositionend', function (event) {
      if (before === null) return;
      const committed = event.data || '';
      const kept = filterTyped(mode, committed);
      if (kept !== committed) {
        element.value = before.value.slice(0, before.start) + kept + before.value.slice(before.end);
        element.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertCompositionText' }));
        const caret = before.start + kept.length;
        element.setSelectionRange(caret, caret);
      }
      before = null;
    });
  }

  // A control that takes the focus: its keys and focus come from its input
  // element, its mouse input from what shows it (the element itself, or a
  // holder around it).
  function listenFocusable(input, id, shown) {
    listenKeys(input, id);
    listenFocus(input, id);
    listenMouse(shown || input, id);
  }

  // A held press ends wherever its pointer comes up or the browser takes
  // it away.
  function listenToPagePointer() {
    document.addEventListener('pointerdown', function (event) {
      lastPointer = event.pointerType;
      if (event.isPrimary) releaseDelivered = false;
      clickRefused = null;
    }, true);
    const release = function (event) {
      if (!dom.held || dom.held.pointerId !== event.pointerId) return;
      releaseDelivered = true;
      releaseHeld(event.type === 'pointerup' ? event : null);
    };
    document.addEventListener('pointerup', release, true);
    document.addEventListener('pointercancel', release, true);
    document.addEventListener('click', function (event) {
      if (!clickRefused || !clickRefused.contains(event.target)) return;
      clickRefused = null;
      event.preventDefault();
      event.stopPropagation();
    }, true);
  }

  // Keys while no control holds the focus are the window's own.
  function listenToPageKeys() {
    document.addEventListener('keydown', function (event) {
      if (!dom.frame || dom.closed) return;
      if (deliver(Input.KeyDown, WINDOW, Phase.BeforeControl, event) === Verdict.Cancel) event.preventDefault();
    });
    document.addEventListener('keyup', function (event) {
      if (!dom.frame || dom.closed) return;
      deliver(Input.KeyUp, WINDOW, Phase.AfterControl, event);
    });
  }

  dom.deliver = deliver;
  dom.listenMouse = listenMouse;
  dom.listenFocusable = listenFocusable;
  dom.listenTypingFilter = listenTypingFilter;
  dom.listenToPagePointer = listenToPagePointer;
  dom.listenToPageKeys = listenToPageKeys;

  Object.assign(tkDom, {
    takesFocus: function (id) {
      const kind = dom.controls[id].kind;
      return kind === Kind.EditBox || kind === Kind.Button || kind === Kind.CheckBox || kind === Kind.Slider ||
        kind === Kind.Grid || kind === Kind.TabBar || kind === Kind.CodeBox;
    },

    setFocus: function (id) {
      dom.focusRecorded = id;
      if (dom.frame && dom.frame.style.display !== 'none') this.focusElement(id).focus();
    },

    focusElement: function (id) {
      const control = dom.controls[id];
      return control.input || control.element;
    },
  });
})(tkDomShared, tkDom);
