// The browser backend's native side: the window as a framed box of the
// page, each control a DOM element at its layout place, and the page's
// input handed to the toolkit core (Module.tkDeliver) with the phase made
// explicit: a key going down before the element sees it, everything else
// after. The toolkit's rules are the core's; this file only translates.
//
// Loaded before the program's code (--pre-js), so it sees Module.

var tkDom = (function () {
  'use strict';

  // The core's neutral input kinds and phases (toolkit/backend.h), and the
  // layout's enumerations and constants (toolkit/toolkit.h). The toolkit's
  // tests hold each table to its C++ original (check_dom_enums.py).
  const Input = {
    KeyDown: 0, KeyUp: 1, LeftButtonUp: 2, DoubleClick: 3, FocusIn: 4, FocusOut: 5,
    Clicked: 6, Tick: 7, CloseRequested: 8, LeftButtonDown: 9, FileReceived: 10, Pasted: 11,
  };
  const Phase = { BeforeControl: 0, AfterControl: 1 };
  const Verdict = { Proceed: 0, Cancel: 1 };
  const Kind = {
    Label: 0, EditBox: 1, Button: 2, CheckBox: 3, Slider: 4, PictureBox: 5, ShapeBox: 6, Timer: 7, FrameTimer: 8,
  };
  const Shape = { Rectangle: 0, Ellipse: 1, Circle: 2 };
  const Alignment = { Left: 0, Centre: 1 };
  const InputMode = { Normal: 0, Integer: 1, IntegerText: 2 };
  const Step = { Line: 0, Polyline: 1, Rectangle: 2, Ellipse: 3, Polygon: 4, Text: 5 };
  const WINDOW = -1;
  const DEFAULT_COLOR = 0xFF000000;
  const FRAME = { left: 3, right: 3, top: 23, bottom: 3 };
  // A file larger than this arrives cut to one byte more: enough for the
  // program to see that it is too big, without reading it all.
  const MAX_FILE_BYTES = 8 << 20;
  const SONG = '"TkSong", "AR PL UMing CN", "AR PL UMing TW", "SimSun", "Songti SC", serif';
  const DEFAULT_FONT_HEIGHT = 12;
  // The check box's square and the room before its caption, and the
  // slider knob's width: the style sheet draws them at these sizes.
  const CHECK_BOX = 13;
  const CHECK_GAP = 4;
  const KNOB_WIDTH = 11;
  // Two taps of a finger make a double click when they come this close.
  const DOUBLE_TAP_MS = 500;
  const DOUBLE_TAP_PX = 24;
  // The face colours of the three visual styles; no style is the plain grey.
  const FACES = { 0: '#efefef', 1: '#ece9d8', 2: '#e4ecf7', 3: '#e6eee0' };

  const utf8Encoder = new TextEncoder();
  const utf8Decoder = new TextDecoder();

  let frame = null;     // the window's framed box
  let client = null;    // its client area, where the controls sit
  let titleText = null;
  let controls = [];    // by control id: { kind, element, input, ... }
  let focusRecorded = WINDOW;
  let closed = false;
  let outer = null;     // the layout's outer size, which the fit keeps in view
  let scale = 1;        // the window's scale on the page: 1, or less to fit
  let leastScale = 0.1; // below it the window's controls are too small to touch
  let drawnRatio = 1;   // device pixels per window pixel the text was drawn for
  let lastPointer = 'mouse';
  // The press a primary pointer holds on a control (or the free client
  // area): { id, element, pointerId, x, y }. Its release goes to that
  // control alone, once, wherever the pointer comes up.
  let held = null;
  // Set when a held press was released by its pointer: the mouse-up the
  // browser makes of the same release then says nothing new.
  let releaseDelivered = false;
  // The control whose coming click a release outside it refuses: under the
  // pointer's capture, some engines click the control wherever the button
  // comes up, where a desktop button is clicked only over itself.
  let clickRefused = null;
  let fileInput = null;      // the hidden input that opens the file dialog
  let fileDialogOpen = false;

  function css(color) {
    const red = color & 0xFF, green = (color >>> 8) & 0xFF, blue = (color >>> 16) & 0xFF;
    return 'rgb(' + red + ',' + green + ',' + blue + ')';
  }

  // Small Song text is drawn from the face's own bitmaps, as on the
  // desktop: a font of whole-pixel squares for each size that has them,
  // where they come out even (tkPlace.bitmapsCrisp).
  function bitmapSize(face, size) {
    return (face === '' || face === '宋体') && size >= 11 && size <= 16;
  }

  function devicePixelsPerPixel() {
    return (window.devicePixelRatio || 1) * scale;
  }

  function bitmapsCrisp() {
    return tkPlace.bitmapsCrisp(devicePixelsPerPixel());
  }

  // Lines are as high as the text, as on the desktop, and not as high as
  // each engine's idea of a "normal" line: every engine then fits the same
  // number of lines into a box. A canvas takes the font and leaves the line
  // height aside.
  function font(face, height, bold) {
    const size = height > 0 ? height : DEFAULT_FONT_HEIGHT;
    const song = face === '' || face === '宋体';
    let family = song ? SONG : '"' + face + '", ' + SONG;
    if (bitmapSize(face, size) && bitmapsCrisp()) family = '"TkSongPx' + size + '", ' + family;
    return (bold ? 'bold ' : '') + size + 'px/' + size + 'px ' + family;
  }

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

  // In the window's own pixels, whatever the window's scale on the page.
  function pointIn(element, event) {
    const box = element.getBoundingClientRect();
    return [Math.floor((event.clientX - box.left) / scale), Math.floor((event.clientY - box.top) / scale)];
  }

  function inside(element, event) {
    const box = element.getBoundingClientRect();
    return event.clientX >= box.left && event.clientX < box.right && event.clientY >= box.top &&
      event.clientY < box.bottom;
  }

  // The held press's release, from the pointer's own release (event) or
  // from the browser taking the pointer away (null: the press's point).
  function releaseHeld(event) {
    const press = held;
    held = null;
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
  // makes a dblclick of them or not.
  function listenMouse(element, id) {
    let lastTap = null;
    element.addEventListener('pointerdown', function (event) {
      event.stopPropagation();
      if (!event.isPrimary || event.button !== 0) return;
      if (held) releaseHeld(null);
      const at = pointIn(element, event);
      held = { id: id, element: element, pointerId: event.pointerId, x: at[0], y: at[1] };
      // A slider's knob follows the pointer by the slider's own means, which
      // WebKit gives up to a capture of the page's; and under a capture,
      // Chromium loses the caret a click puts into a field's selection to
      // the selection again at the next key. Their release is heard by the
      // document all the same.
      if (element.type !== 'range' && !element.matches('input[type="text"], textarea')) {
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
      if (held && held.element === element && held.pointerId === event.pointerId) releaseHeld(null);
    });
    // A long press would open the browser's menu over the control, or
    // select it; an edit box keeps its menu, which pastes and copies.
    element.addEventListener('contextmenu', function (event) {
      if (held && held.element === element && !(controls[id] && controls[id].editBox)) event.preventDefault();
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
      if (held) {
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
      const control = controls[id];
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
      flush(id);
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

  function place(element, row) {
    element.style.position = 'absolute';
    element.style.left = row.x + 'px';
    element.style.top = row.y + 'px';
    element.style.width = row.width + 'px';
    element.style.height = row.height + 'px';
    element.style.boxSizing = 'border-box';
    element.style.margin = '0';
    element.style.font = font(row.face, row.fontHeight, row.fontBold);
    element.dataset.control = row.name;
    element.dataset.name = row.name;
  }

  // A control that shows no text of its own (a field, a slider, a lamp, a
  // picture) is known by its descriptive name. One that shows text is known
  // by that text, as it reads: what speech control and a screen reader say
  // must be what the user sees. Only a caption left empty falls back.
  function nameByLayout(element, row) {
    element.setAttribute('aria-label', row.name);
  }

  function nameByText(element, row) {
    if (row.text === '') element.setAttribute('aria-label', row.name);
  }

  function colours(element, row, textProperty) {
    element.style[textProperty || 'color'] = css(row.textColor);
    if (row.backColor !== DEFAULT_COLOR) element.style.backgroundColor = css(row.backColor);
  }

  // A holder drawn around the control's input element: the holder is placed
  // and coloured, the input element carries the accessible name.
  function placeHolder(holder, input, row) {
    place(holder, row);
    delete holder.dataset.name;
    input.dataset.name = row.name;
    colours(holder, row);
  }

  // A control that takes the focus: its keys and focus come from its input
  // element, its mouse input from what shows it (the element itself, or a
  // holder around it).
  function listenFocusable(input, id, shown) {
    listenKeys(input, id);
    listenFocus(input, id);
    listenMouse(shown || input, id);
  }

  function createLabel(id, row) {
    const label = document.createElement('div');
    label.className = 'tk-label';
    label.textContent = row.text;
    place(label, row);
    colours(label, row);
    listenMouse(label, id);
    return { element: label };
  }

  function createEditBox(id, row) {
    const box = document.createElement(row.multiLine ? 'textarea' : 'input');
    box.className = row.multiLine ? 'tk-notes' : 'tk-field';
    if (!row.multiLine) box.type = 'text';
    // The on-screen keyboard offers digits to the integer fields and
    // letters to the rest; nothing may rewrite what the user types.
    box.inputMode = row.inputMode !== InputMode.Normal ? 'numeric' : 'text';
    box.spellcheck = false;
    box.autocomplete = 'off';
    box.setAttribute('autocorrect', 'off');
    box.setAttribute('autocapitalize', 'off');
    box.value = row.text;
    // Focus, selection and copying stay; typing and pasting change nothing.
    box.readOnly = row.readOnly;
    place(box, row);
    nameByLayout(box, row);
    colours(box, row);
    if (row.backColor === DEFAULT_COLOR) box.style.backgroundColor = '#ffffff';
    if (row.alignment === Alignment.Centre) box.style.textAlign = 'center';
    if (!row.multiLine) box.style.setProperty('--tk-field-line', row.height + 'px');
    listenFocusable(box, id);
    if (row.inputMode !== InputMode.Normal) listenTypingFilter(box, row.inputMode);
    const control = { element: box, editBox: true, pending: '', revision: 0 };
    // Every change the user makes announces itself with an input event; the
    // backend's own writes count theirs where they make them.
    box.addEventListener('input', function () { ++control.revision; });
    return control;
  }

  function createButton(id, row) {
    const button = document.createElement('button');
    button.className = 'tk-button';
    button.type = 'button';
    button.textContent = row.text;
    place(button, row);
    nameByText(button, row);
    colours(button, row);
    button.addEventListener('click', function () { deliver(Input.Clicked, id, Phase.AfterControl, null); });
    listenFocusable(button, id);
    return { element: button };
  }

  // The box and its caption at whole pixels, each centred on the control's
  // height with the half pixel dropped.
  function createCheckBox(id, row) {
    const holder = document.createElement('label');
    holder.className = 'tk-check';
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.style.top = Math.floor((row.height - CHECK_BOX) / 2) + 'px';
    holder.appendChild(box);
    const caption = document.createElement('span');
    caption.textContent = row.text;
    caption.style.left = CHECK_BOX + CHECK_GAP + 'px';
    caption.style.top = Math.floor((row.height - (row.fontHeight > 0 ? row.fontHeight : DEFAULT_FONT_HEIGHT)) / 2) + 'px';
    holder.appendChild(caption);
    placeHolder(holder, box, row);
    nameByText(box, row);
    box.addEventListener('click', function () { deliver(Input.Clicked, id, Phase.AfterControl, null); });
    listenFocusable(box, id, holder);
    return { element: holder, input: box };
  }

  function createSlider(id, row) {
    const holder = document.createElement('div');
    holder.className = 'tk-slider';
    const slider = document.createElement('input');
    slider.type = 'range';
    slider.min = row.minimum;
    slider.max = row.maximum;
    slider.step = Math.max(row.lineStep, 1);
    slider.value = row.position;
    slider.style.width = '100%';
    slider.style.margin = '4px 0 0 0';
    holder.appendChild(slider);
    placeHolder(holder, slider, row);
    nameByLayout(slider, row);
    if (row.tickInterval > 0) {
      // Tick marks below the channel, one per interval, each under the
      // knob's middle pixel for its value and at a whole pixel.
      const ticks = document.createElement('div');
      ticks.className = 'tk-ticks';
      const count = Math.floor((row.maximum - row.minimum) / row.tickInterval);
      const travel = row.width - KNOB_WIDTH;
      for (let tick = 0; tick <= count; ++tick) {
        const mark = document.createElement('span');
        const along = (tick * row.tickInterval) / (row.maximum - row.minimum);
        mark.style.left = Math.round(travel * along) + (KNOB_WIDTH - 1) / 2 + 'px';
        ticks.appendChild(mark);
      }
      holder.appendChild(ticks);
    }
    // Page steps on the channel as on the desktop: a click beside the thumb
    // moves it by one page.
    slider.addEventListener('keydown', function (event) {
      if (event.key !== 'PageUp' && event.key !== 'PageDown') return;
      event.preventDefault();
      const step = event.key === 'PageUp' ? -row.pageStep : row.pageStep;
      slider.value = Math.min(row.maximum, Math.max(row.minimum, Number(slider.value) + step));
    });
    listenFocusable(slider, id);
    return { element: holder, input: slider };
  }

  // Drawn at the screen's own resolution, so that lines and text are as
  // sharp at any scale as the controls around them.
  function drawPicture(canvas, picture) {
    const ratio = devicePixelsPerPixel();
    canvas.width = Math.max(Math.round(picture.width * ratio), 1);
    canvas.height = Math.max(Math.round(picture.height * ratio), 1);
    const context = canvas.getContext('2d');
    context.setTransform(canvas.width / picture.width, 0, 0, canvas.height / picture.height, 0, 0);
    context.fillStyle = css(picture.background);
    context.fillRect(0, 0, picture.width, picture.height);
    context.lineJoin = 'miter';
    for (const step of picture.steps) {
      const p = step.points;
      const enough = step.type === Step.Text ? p.length >= 2 : p.length >= 4;
      if (!enough) continue;
      context.strokeStyle = css(step.pen);
      context.lineWidth = Math.max(step.penWidth, 1);
      const filled = step.fill !== DEFAULT_COLOR;
      context.fillStyle = filled ? css(step.fill) : 'transparent';
      // Lines sit on pixel centres, as the desktop draws them.
      const offset = context.lineWidth % 2 === 1 ? 0.5 : 0;
      context.beginPath();
      switch (step.type) {
        case Step.Line:
          context.moveTo(p[0] + offset, p[1] + offset);
          context.lineTo(p[2] + offset, p[3] + offset);
          context.stroke();
          break;
        case Step.Polyline:
        case Step.Polygon:
          context.moveTo(p[0] + offset, p[1] + offset);
          for (let at = 2; at + 1 < p.length; at += 2) context.lineTo(p[at] + offset, p[at + 1] + offset);
          if (step.type === Step.Polygon) {
            context.closePath();
            if (filled) context.fill();
          }
          context.stroke();
          break;
        case Step.Rectangle:
        case Step.Ellipse: {
          // The two corners are included, as on the desktop.
          const left = Math.min(p[0], p[2]), top = Math.min(p[1], p[3]);
          const width = Math.abs(p[2] - p[0]) - 1, height = Math.abs(p[3] - p[1]) - 1;
          if (step.type === Step.Rectangle) {
            context.rect(left + offset, top + offset, width, height);
          } else {
            context.ellipse(left + offset + width / 2, top + offset + height / 2, width / 2, height / 2, 0, 0, 2 * Math.PI);
          }
          if (filled) context.fill();
          context.stroke();
          break;
        }
        case Step.Text:
          context.font = font('', step.textHeight, step.bold);
          context.fillStyle = css(step.pen);
          context.textBaseline = 'top';
          context.save();
          context.translate(p[0], p[1]);
          // Upward text runs up from its anchor, its bottom-left corner.
          if (step.upward) context.rotate(-Math.PI / 2);
          context.fillText(step.text, 0, 0);
          context.restore();
          break;
      }
    }
  }

  function createPictureBox(id, row) {
    const holder = document.createElement('div');
    holder.className = 'tk-picture';
    place(holder, row);
    nameByLayout(holder, row);
    holder.setAttribute('role', 'img');
    colours(holder, row);
    if (row.picture && row.picture.width > 0 && row.picture.height > 0) {
      const canvas = document.createElement('canvas');
      canvas.style.width = row.picture.width + 'px';
      canvas.style.height = row.picture.height + 'px';
      canvas.style.position = 'absolute';
      canvas.style.top = '0';
      canvas.style.left = Math.floor((row.width - row.picture.width) / 2) + 'px';
      drawPicture(canvas, row.picture);
      holder.appendChild(canvas);
      // A canvas draws with the fonts already loaded: once the picture's
      // own have arrived, it is drawn again with them. Each font is asked
      // for with the texts drawn in it, so that only the parts of it those
      // need are fetched.
      const texts = new Map();
      for (const step of row.picture.steps) {
        if (step.type !== Step.Text) continue;
        const wanted = font('', step.textHeight, step.bold);
        texts.set(wanted, (texts.get(wanted) || '') + step.text);
      }
      Promise.all([...texts].map(function (entry) { return document.fonts.load(entry[0], entry[1]); }))
        .then(function () { drawPicture(canvas, row.picture); });
      listenMouse(holder, id);
      return { element: holder, redraw: function () { drawPicture(canvas, row.picture); } };
    }
    listenMouse(holder, id);
    return { element: holder };
  }

  function createShapeBox(id, row) {
    const svgNs = 'http://www.w3.org/2000/svg';
    const lamp = document.createElementNS(svgNs, 'svg');
    lamp.setAttribute('class', 'tk-lamp');
    lamp.setAttribute('width', row.width);
    lamp.setAttribute('height', row.height);
    lamp.setAttribute('role', 'img');
    place(lamp, row);
    nameByLayout(lamp, row);
    if (row.backColor !== DEFAULT_COLOR) lamp.style.backgroundColor = css(row.backColor);
    let shape;
    if (row.shape === Shape.Rectangle) {
      shape = document.createElementNS(svgNs, 'rect');
      shape.setAttribute('x', 0.5);
      shape.setAttribute('y', 0.5);
      shape.setAttribute('width', Math.max(row.width - 1, 0));
      shape.setAttribute('height', Math.max(row.height - 1, 0));
    } else {
      shape = document.createElementNS(svgNs, 'ellipse');
      const diameter = Math.min(row.width, row.height);
      const width = row.shape === Shape.Circle ? diameter : row.width;
      const height = row.shape === Shape.Circle ? diameter : row.height;
      shape.setAttribute('cx', row.width / 2);
      shape.setAttribute('cy', row.height / 2);
      shape.setAttribute('rx', Math.max(width - 1, 0) / 2);
      shape.setAttribute('ry', Math.max(height - 1, 0) / 2);
    }
    shape.setAttribute('stroke', '#000000');
    shape.setAttribute('stroke-width', '1');
    shape.setAttribute('fill', 'none');
    lamp.appendChild(shape);
    listenMouse(lamp, id);
    return { element: lamp, shape: shape };
  }

  // The names of NumbersOf(const Control&) in web_backend.cpp, in its order,
  // a member of the font written as one word (font.height: fontHeight).
  const ROW = ['kind', 'x', 'y', 'width', 'height', 'fontHeight', 'fontBold', 'textColor', 'backColor', 'multiLine',
               'alignment', 'inputMode', 'minimum', 'maximum', 'position', 'tickInterval', 'pageStep', 'lineStep',
               'shape', 'fill', 'readOnly'];
  const COLOURS = ['textColor', 'backColor', 'fill'];
  const FLAGS = ['fontBold', 'multiLine', 'readOnly'];

  function rowOf(numbers, name, text, face, pictureNumbers, pictureTexts) {
    const row = { name: name, text: text, face: face, picture: null };
    ROW.forEach(function (key, at) { row[key] = numbers[at]; });
    for (const key of COLOURS) row[key] = row[key] >>> 0;
    for (const key of FLAGS) row[key] = row[key] !== 0;
    if (pictureNumbers) row.picture = pictureOf(pictureNumbers, pictureTexts);
    return row;
  }

  function pictureOf(numbers, texts) {
    const picture = { width: numbers[0], height: numbers[1], background: numbers[2] >>> 0, steps: [] };
    let at = 3;
    let text = 0;
    while (at < numbers.length) {
      const step = {
        type: numbers[at], pen: numbers[at + 1] >>> 0, penWidth: numbers[at + 2], fill: numbers[at + 3] >>> 0,
        textHeight: numbers[at + 4], bold: numbers[at + 5] !== 0, upward: numbers[at + 6] !== 0, text: '',
      };
      const count = numbers[at + 7];
      step.points = Array.from(numbers.subarray(at + 8, at + 8 + 2 * count));
      at += 8 + 2 * count;
      if (step.type === Step.Text) step.text = texts[text++];
      picture.steps.push(step);
    }
    return picture;
  }

  // A file dragged from elsewhere, as against text or a picture of the page.
  function carriesFiles(event) {
    return !!event.dataTransfer && Array.prototype.indexOf.call(event.dataTransfer.types, 'Files') >= 0;
  }

  // The file's first MAX_FILE_BYTES + 1 bytes only: a huge file is never
  // read whole. A file that cannot be read arrives as nothing, as a
  // cancelled dialog does.
  function receiveFile(file) {
    if (!file) return;
    file.slice(0, MAX_FILE_BYTES + 1).arrayBuffer().then(function (contents) {
      if (!frame || closed) return;
      Module.tkDeliverFile(file.name, new Uint8Array(contents));
    }, function () {});
  }

  // A file dropped anywhere on the window is the window's, over a field too,
  // where the browser would otherwise type the file's name or contents.
  function listenDrops(element) {
    const accept = function (event) {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
    };
    element.addEventListener('dragenter', accept, true);
    element.addEventListener('dragover', accept, true);
    element.addEventListener('drop', function (event) {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      event.stopPropagation();
      receiveFile(event.dataTransfer.files[0]);
    }, true);
  }

  // The boxes a paste goes into; anywhere else it is the window's.
  const TYPED_INPUTS = ['text', 'search', 'url', 'tel', 'email', 'password', 'number'];
  function writable(element) {
    if (!element || element.nodeType !== 1) return false;
    if (element.isContentEditable) return true;
    const typed = element.tagName === 'TEXTAREA' ||
      (element.tagName === 'INPUT' && TYPED_INPUTS.indexOf(element.type) >= 0);
    return typed && !element.readOnly && !element.disabled;
  }

  // "*.hex *.ihx" as the file input's accept list, ".hex,.ihx"; a pattern
  // of any name leaves the list empty, which offers every file.
  function acceptOf(patterns) {
    const kinds = [];
    for (const pattern of patterns.split(/[\s;,]+/)) {
      if (pattern === '') continue;
      const extension = /^\*(\.[^*?]+)$/.exec(pattern);
      if (!extension) return '';
      kinds.push(extension[1]);
    }
    return kinds.join(',');
  }

  // Made once and kept out of sight: choosing the same file twice is two
  // changes, for the value is cleared once the file is taken.
  function theFileInput() {
    if (fileInput) return fileInput;
    fileInput = document.createElement('input');
    fileInput.type = 'file';
    fileInput.className = 'tk-file';
    fileInput.hidden = true;
    fileInput.tabIndex = -1;
    fileInput.addEventListener('change', function () {
      fileDialogOpen = false;
      const file = fileInput.files && fileInput.files[0];
      fileInput.value = '';
      receiveFile(file);
    });
    fileInput.addEventListener('cancel', function () { fileDialogOpen = false; });
    document.body.appendChild(fileInput);
    return fileInput;
  }

  function flush(id) {
    const control = controls[id];
    if (!control || !control.editBox || control.pending === '') return;
    const box = control.element;
    box.value += control.pending;
    control.pending = '';
    ++control.revision;
    box.setSelectionRange(box.value.length, box.value.length);
    box.scrollTop = box.scrollHeight;
  }

  // The window shrinks as a whole where the screen is too small for it
  // (tkPlace.fit). The on-screen keyboard and a pinch zoom leave the page's
  // own size alone, so neither shrinks the window.
  function fit() {
    if (!frame || !outer) return;
    const placed = tkPlace.fit(document.documentElement.clientWidth, window.innerHeight, outer.width, outer.height,
      leastScale);
    scale = placed.scale;
    // The title bar's text is the style sheet's: its face follows the same
    // rule as the controls'.
    tkPlace.apply(frame, placed);
    frame.dataset.scale = String(scale);
    if (devicePixelsPerPixel() !== drawnRatio) redrawText();
  }

  // Text and pictures again, with the face that is crisp at this scale.
  function redrawText() {
    drawnRatio = devicePixelsPerPixel();
    for (const control of controls) {
      if (!control || !control.row || !control.element) continue;
      if (control.kind !== Kind.ShapeBox) {
        control.element.style.font = font(control.row.face, control.row.fontHeight, control.row.fontBold);
      }
      if (control.redraw) control.redraw();
    }
  }

  // A field the user types into stays in view when the on-screen keyboard
  // takes the lower part of the screen.
  function keepFocusInView() {
    const focused = document.activeElement;
    if (!frame || !focused || !frame.contains(focused) || !focused.matches('input, textarea')) return;
    focused.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }

  function setVisible(visible) {
    if (frame) frame.style.display = visible ? 'block' : 'none';
  }

  return {
    createWindow: function (caption, clientWidth, clientHeight) {
      this.destroyWindow();
      closed = false;
      drawnRatio = devicePixelsPerPixel();
      const desktop = document.getElementById('desktop') || document.body;
      frame = document.createElement('div');
      frame.className = 'tk-window';
      frame.setAttribute('role', 'dialog');
      frame.style.display = 'none';
      frame.style.width = clientWidth + FRAME.left + FRAME.right + 'px';
      frame.style.height = clientHeight + FRAME.top + FRAME.bottom + 'px';
      const bar = document.createElement('div');
      bar.className = 'tk-title';
      titleText = document.createElement('span');
      bar.appendChild(titleText);
      const closeBox = document.createElement('button');
      closeBox.className = 'tk-close';
      closeBox.type = 'button';
      closeBox.tabIndex = -1;
      // Its cross is the style sheet's, drawn alike in every browser.
      closeBox.setAttribute('aria-label', '关闭');
      closeBox.addEventListener('click', function () { deliver(Input.CloseRequested, WINDOW, Phase.AfterControl, null); });
      bar.appendChild(closeBox);
      frame.appendChild(bar);
      client = document.createElement('div');
      client.className = 'tk-client';
      client.style.width = clientWidth + 'px';
      client.style.height = clientHeight + 'px';
      // Clicks on the free client area are the window's own.
      listenMouse(client, WINDOW);
      frame.appendChild(client);
      listenDrops(frame);
      desktop.appendChild(frame);
      this.setCaption(caption);
    },

    // A control's numbers come in the order of ROW, its picture's as
    // pictureOf reads them; both are views into the module's memory, read
    // before anything else happens.
    createControl: function (id, numbers, name, text, face, pictureNumbers, pictureTexts) {
      const row = rowOf(numbers, name, text, face, pictureNumbers, pictureTexts);
      let control;
      switch (row.kind) {
        case Kind.Label: control = createLabel(id, row); break;
        case Kind.EditBox: control = createEditBox(id, row); break;
        case Kind.Button: control = createButton(id, row); break;
        case Kind.CheckBox: control = createCheckBox(id, row); break;
        case Kind.Slider: control = createSlider(id, row); break;
        case Kind.PictureBox: control = createPictureBox(id, row); break;
        case Kind.ShapeBox: control = createShapeBox(id, row); break;
        default: control = { timer: null, due: -1, frame: 0 }; break;
      }
      control.kind = row.kind;
      control.row = row;
      controls[id] = control;
      if (control.element) client.appendChild(control.element);
    },

    takesFocus: function (id) {
      const kind = controls[id].kind;
      return kind === Kind.EditBox || kind === Kind.Button || kind === Kind.CheckBox || kind === Kind.Slider;
    },

    setFocus: function (id) {
      focusRecorded = id;
      if (frame && frame.style.display !== 'none') this.focusElement(id).focus();
    },

    focusElement: function (id) {
      const control = controls[id];
      return control.input || control.element;
    },

    // Centred across the page, a little below its top, and fitted to it.
    showCentred: function (outerWidth, outerHeight) {
      outer = { width: outerWidth, height: outerHeight };
      fit();
      setVisible(true);
      // Measured as laid out, once shown.
      leastScale = tkPlace.leastScale(frame);
      fit();
      // The page may have shown the window as it stands at the start
      // before the program had loaded (an inert copy, built with the site):
      // the program's own takes its place in the same frame.
      for (const early of document.querySelectorAll('.tk-early')) early.remove();
      if (focusRecorded === WINDOW) return;
      // A page that does not have the focus itself moves the focus without
      // telling the element: the element's focus-in is delivered all the same.
      const control = controls[focusRecorded];
      control.focusSeen = false;
      this.focusElement(focusRecorded).focus();
      if (!control.focusSeen) deliver(Input.FocusIn, focusRecorded, Phase.AfterControl, null);
    },

    hideWindow: function () {
      closed = true;
      setVisible(false);
    },

    destroyWindow: function () {
      for (const control of controls) {
        if (control && control.timer) clearInterval(control.timer);
        if (control && control.frame) cancelAnimationFrame(control.frame);
      }
      controls = [];
      held = null;
      focusRecorded = WINDOW;
      outer = null;
      scale = 1;
      drawnRatio = 1;
      if (frame) frame.remove();
      frame = client = titleText = null;
      if (closed) {
        const ended = document.getElementById('ended');
        if (ended) ended.hidden = false;
      }
    },

    post: function () {
      setTimeout(function () { Module.tkRunPosted(); }, 0);
    },

    setCaption: function (caption) {
      titleText.textContent = caption;
      frame.setAttribute('aria-label', caption);
      document.title = caption;
    },

    clientHeight: function () {
      return parseInt(client.style.height, 10);
    },

    // The top-left corner stays where it is.
    setClientHeight: function (height) {
      client.style.height = height + 'px';
      frame.style.height = height + FRAME.top + FRAME.bottom + 'px';
    },

    setVisualStyle: function (style) {
      const face = FACES[style] || FACES[0];
      document.documentElement.style.setProperty('--tk-face', face);
    },

    text: function (id) {
      flush(id);
      return controls[id].element.value;
    },

    // The text as UTF-8 bytes, for the backend.
    textBytes: function (id) {
      return utf8Encoder.encode(this.text(id));
    },

    // Counts the changes of a box's text, so that the backend converts a
    // text it has read before only once.
    revision: function (id) {
      const control = controls[id];
      return control.revision + (control.pending === '' ? 0 : 1);
    },

    // Takes the text as UTF-8 bytes. Returns the box's revision when it
    // holds the text as written, so that the backend need not read a text
    // it has just written; -1 when the browser cleaned the value up on the
    // way in.
    setText: function (id, bytes) {
      const text = utf8Decoder.decode(bytes);
      const box = controls[id].element;
      controls[id].pending = '';
      ++controls[id].revision;
      box.value = text;
      this.caretToStart(id);
      return box.value.length === text.length ? controls[id].revision : -1;
    },

    // A new value puts the caret at the end and keeps the scroll place; the
    // caret goes to the start. Scrolling a box whose value was just replaced
    // would lay a pasted million characters out at once, so the multi-line
    // box alone is scrolled back, where that is cheap.
    caretToStart: function (id) {
      const box = controls[id].element;
      box.setSelectionRange(0, 0);
      if (box.tagName === 'TEXTAREA') box.scrollTop = 0;
    },

    // Appends are gathered and inserted in one go once the handler has
    // returned: a listing of a few hundred lines written by one handler
    // would otherwise lay the box out after every line.
    appendText: function (id, text) {
      const control = controls[id];
      if (control.pending === '') queueMicrotask(function () { flush(id); });
      control.pending += text;
    },

    select: function (id, from, to) {
      flush(id);
      controls[id].element.setSelectionRange(from, to, 'forward');
    },

    setFill: function (id, fill, description) {
      const lamp = controls[id];
      lamp.shape.setAttribute('fill', fill === DEFAULT_COLOR ? 'none' : css(fill));
      lamp.element.setAttribute('aria-description', description);
    },

    checked: function (id) {
      return controls[id].input.checked;
    },

    sliderPosition: function (id) {
      return Number(controls[id].input.value);
    },

    // Browsers never queue missed interval ticks: a handler that overruns
    // the period delays the next tick instead of piling ticks up.
    startTimer: function (id, period) {
      const timer = controls[id];
      if (timer.timer) clearInterval(timer.timer);
      timer.period = period;
      timer.due = performance.now() + period;
      timer.timer = setInterval(function () {
        const now = performance.now();
        timer.due = now + timer.period;
        deliver(Input.Tick, id, Phase.AfterControl, null, 0, 0, false, now);
      }, period);
    },

    stopTimer: function (id) {
      const timer = controls[id];
      if (timer.timer) clearInterval(timer.timer);
      timer.timer = null;
      timer.due = -1;
    },

    // A tick for every frame the page shows, with the frame's own time; the
    // next frame is asked for first, so that a handler may stop the timer.
    startFrameTimer: function (id) {
      const timer = controls[id];
      if (timer.frame) return;
      const tick = function (time) {
        timer.frame = requestAnimationFrame(tick);
        deliver(Input.Tick, id, Phase.AfterControl, null, 0, 0, false, time);
      };
      timer.frame = requestAnimationFrame(tick);
    },

    stopFrameTimer: function (id) {
      const timer = controls[id];
      if (timer.frame) cancelAnimationFrame(timer.frame);
      timer.frame = 0;
    },

    // Called while the user's click is being handled, which alone lets a
    // page open the dialog. Browsers give the dialog a title of their own.
    chooseFile: function (title, patterns) {
      const input = theFileInput();
      input.accept = acceptOf(patterns);
      fileDialogOpen = true;
      input.click();
    },

    // For tests: whether the file dialog was opened and not yet answered.
    fileDialogOpen: function () {
      return fileDialogOpen;
    },

    // For tests: milliseconds until the timer's next tick, -1 while stopped.
    timerRemaining: function (id) {
      const timer = controls[id];
      return timer.due < 0 ? -1 : Math.max(Math.round(timer.due - performance.now()), 0);
    },

    // For tests: the window's scale on the page.
    scale: function () {
      return scale;
    },

    // Keys while no control holds the focus are the window's own. A new
    // screen size, a turned phone or another pixel ratio fits the window
    // anew.
    //
    // A held press ends wherever its pointer comes up or the browser takes
    // it away. A file dropped beside the window opens no page in its place.
    // Ctrl+V or the browser's paste outside a box the user can type into is
    // the window's paste.
    listenToPage: function () {
      document.addEventListener('pointerdown', function (event) {
        lastPointer = event.pointerType;
        if (event.isPrimary) releaseDelivered = false;
        clickRefused = null;
      }, true);
      const release = function (event) {
        if (!held || held.pointerId !== event.pointerId) return;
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
      const refuse = function (event) {
        if (!carriesFiles(event) || (frame && frame.contains(event.target))) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = 'none';
      };
      document.addEventListener('dragover', refuse);
      document.addEventListener('drop', refuse);
      document.addEventListener('paste', function (event) {
        if (!frame || closed || writable(event.target)) return;
        event.preventDefault();
        Module.tkDeliverPaste(utf8Encoder.encode(event.clipboardData ? event.clipboardData.getData('text/plain') : ''));
      });
      window.addEventListener('resize', fit);
      window.addEventListener('orientationchange', fit);
      if (window.visualViewport) window.visualViewport.addEventListener('resize', keepFocusInView);
      const watchRatio = function () {
        const query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
        query.addEventListener('change', function () { fit(); watchRatio(); }, { once: true });
      };
      watchRatio();
      document.addEventListener('keydown', function (event) {
        if (!frame || closed) return;
        if (deliver(Input.KeyDown, WINDOW, Phase.BeforeControl, event) === Verdict.Cancel) event.preventDefault();
      });
      document.addEventListener('keyup', function (event) {
        if (!frame || closed) return;
        deliver(Input.KeyUp, WINDOW, Phase.AfterControl, event);
      });
    },
  };
})();
