// The controls: each built from its layout row as web_backend.cpp sends
// it (ROW) into the window's client area, with its text, colours and
// picture; the boxes' texts, the lamps' fills, the sliders the program
// moves, the controls the tab pages show and hide, and the timers. Grids
// and tab bars are dom_grid.js's.

(function (dom, tkDom) {
  'use strict';

  // Not destructured: the optimiser of Debian's Emscripten drops a
  // destructuring declaration, taking the names it makes for unused.
  const Input = dom.Input, Phase = dom.Phase, Kind = dom.Kind, Shape = dom.Shape, Alignment = dom.Alignment;
  const InputMode = dom.InputMode, Step = dom.Step, DEFAULT_COLOR = dom.DEFAULT_COLOR;
  const utf8Encoder = dom.utf8Encoder, utf8Decoder = dom.utf8Decoder;

  const SONG = '"TkSong", "AR PL UMing CN", "AR PL UMing TW", "SimSun", "Songti SC", serif';
  const DEFAULT_FONT_HEIGHT = 12;
  // The check box's square and the room before its caption, and the
  // slider knob's width: the style sheet draws them at these sizes.
  const CHECK_BOX = 13;
  const CHECK_GAP = 4;
  const KNOB_WIDTH = 11;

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

  function bitmapsCrisp() {
    return tkPlace.bitmapsCrisp(dom.devicePixelsPerPixel());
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

  // The control's place in the window's client area: the row's own, or
  // its narrow one (dom_window.js arranges the window either way).
  function placeAt(element, rect) {
    element.style.left = rect.x + 'px';
    element.style.top = rect.y + 'px';
    element.style.width = rect.width + 'px';
    element.style.height = rect.height + 'px';
  }

  function place(element, row) {
    element.style.position = 'absolute';
    placeAt(element, row);
    element.style.boxSizing = 'border-box';
    element.style.margin = '0';
    element.style.font = font(row.face, row.fontHeight, row.fontBold);
    element.dataset.control = row.name;
    element.dataset.name = row.name;
  }

  // A control that shows no text of its own (a field, a slider, a lamp, a
  // picture) is known by its descriptive name, or by the caption of the
  // label the layout names it by (晶振频率 for the field beside
  // "晶振频率："). One that shows text is known by that text, as it reads:
  // what speech control and a screen reader say must be what the user sees.
  // Only a caption left empty falls back.
  function nameByLayout(element, row) {
    element.setAttribute('aria-label', row.label !== '' ? row.label : row.name);
  }

  function nameByText(element, row) {
    if (row.text === '') element.setAttribute('aria-label', row.label !== '' ? row.label : row.name);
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

  function createLabel(id, row) {
    const label = document.createElement('div');
    label.className = 'tk-label';
    label.textContent = row.text;
    place(label, row);
    colours(label, row);
    dom.listenMouse(label, id);
    return { element: label };
  }

  function createEditBox(id, row) {
    const box = document.createElement(row.multiLine ? 'textarea' : 'input');
    box.className = row.multiLine ? 'tk-notes' : 'tk-field';
    if (!row.multiLine) box.type = 'text';
    // Code keeps its lines whole: a line wider than the box scrolls sideways.
    if (row.multiLine && !row.wrap) {
      box.classList.add('tk-whole-lines');
      box.setAttribute('wrap', 'off');
    }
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
    const arrange = function (rect) {
      if (!row.multiLine) box.style.setProperty('--tk-field-line', rect.height + 'px');
    };
    arrange(row);
    dom.listenFocusable(box, id);
    if (row.inputMode !== InputMode.Normal) dom.listenTypingFilter(box, row.inputMode);
    const control = { element: box, editBox: true, pending: '', revision: 0, arrange: arrange };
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
    button.addEventListener('click', function () { dom.deliver(Input.Clicked, id, Phase.AfterControl, null); });
    dom.listenFocusable(button, id);
    return { element: button };
  }

  // The box and its caption at whole pixels, each centred on the control's
  // height with the half pixel dropped.
  function createCheckBox(id, row) {
    const holder = document.createElement('label');
    holder.className = 'tk-check';
    const box = document.createElement('input');
    box.type = 'checkbox';
    holder.appendChild(box);
    const caption = document.createElement('span');
    caption.textContent = row.text;
    caption.style.left = CHECK_BOX + CHECK_GAP + 'px';
    holder.appendChild(caption);
    const arrange = function (rect) {
      box.style.top = Math.floor((rect.height - CHECK_BOX) / 2) + 'px';
      caption.style.top = Math.floor((rect.height - (row.fontHeight > 0 ? row.fontHeight : DEFAULT_FONT_HEIGHT)) / 2) +
        'px';
    };
    arrange(row);
    placeHolder(holder, box, row);
    nameByText(box, row);
    box.addEventListener('click', function () { dom.deliver(Input.Clicked, id, Phase.AfterControl, null); });
    dom.listenFocusable(box, id, holder);
    return { element: holder, input: box, arrange: arrange };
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
    // Its place in the holder is the style sheet's, which the finger's
    // reach grows round (tkPlace.grow) as it does round a button's.
    holder.appendChild(slider);
    placeHolder(holder, slider, row);
    nameByLayout(slider, row);
    // The range as the program last set it, and the width the window's
    // arrangement gives, for the tick marks.
    const range = { minimum: row.minimum, maximum: row.maximum, width: row.width };
    let ticks = null;
    const drawTicks = function () {
      if (ticks) ticks.remove();
      ticks = null;
      if (row.tickInterval <= 0 || range.maximum <= range.minimum) return;
      // Tick marks below the channel, one per interval, each under the
      // knob's middle pixel for its value and at a whole pixel.
      ticks = document.createElement('div');
      ticks.className = 'tk-ticks';
      const count = Math.floor((range.maximum - range.minimum) / row.tickInterval);
      const travel = range.width - KNOB_WIDTH;
      for (let tick = 0; tick <= count; ++tick) {
        const mark = document.createElement('span');
        const along = (tick * row.tickInterval) / (range.maximum - range.minimum);
        mark.style.left = Math.round(travel * along) + (KNOB_WIDTH - 1) / 2 + 'px';
        ticks.appendChild(mark);
      }
      holder.appendChild(ticks);
    };
    drawTicks();
    // Page steps on the channel as on the desktop: a click beside the thumb
    // moves it by one page.
    slider.addEventListener('keydown', function (event) {
      if (event.key !== 'PageUp' && event.key !== 'PageDown') return;
      event.preventDefault();
      const step = event.key === 'PageUp' ? -row.pageStep : row.pageStep;
      slider.value = Math.min(range.maximum, Math.max(range.minimum, Number(slider.value) + step));
    });
    dom.listenFocusable(slider, id);
    return {
      element: holder,
      input: slider,
      range: range,
      drawTicks: drawTicks,
      arrange: function (rect) {
        if (rect.width === range.width) return;
        range.width = rect.width;
        drawTicks();
      },
    };
  }

  // Drawn at the screen's own resolution, so that lines and text are as
  // sharp at any scale as the controls around them.
  function drawPicture(canvas, picture) {
    const ratio = dom.devicePixelsPerPixel();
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
      const arrange = function (rect) {
        canvas.style.left = Math.floor((rect.width - row.picture.width) / 2) + 'px';
      };
      arrange(row);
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
      dom.listenMouse(holder, id);
      return { element: holder, redraw: function () { drawPicture(canvas, row.picture); }, arrange: arrange };
    }
    dom.listenMouse(holder, id);
    return { element: holder };
  }

  function createShapeBox(id, row) {
    const svgNs = 'http://www.w3.org/2000/svg';
    const lamp = document.createElementNS(svgNs, 'svg');
    lamp.setAttribute('class', 'tk-lamp');
    lamp.setAttribute('role', 'img');
    place(lamp, row);
    nameByLayout(lamp, row);
    if (row.backColor !== DEFAULT_COLOR) lamp.style.backgroundColor = css(row.backColor);
    const shape = document.createElementNS(svgNs, row.shape === Shape.Rectangle ? 'rect' : 'ellipse');
    const arrange = function (rect) {
      lamp.setAttribute('width', rect.width);
      lamp.setAttribute('height', rect.height);
      if (row.shape === Shape.Rectangle) {
        shape.setAttribute('x', 0.5);
        shape.setAttribute('y', 0.5);
        shape.setAttribute('width', Math.max(rect.width - 1, 0));
        shape.setAttribute('height', Math.max(rect.height - 1, 0));
      } else {
        const diameter = Math.min(rect.width, rect.height);
        const width = row.shape === Shape.Circle ? diameter : rect.width;
        const height = row.shape === Shape.Circle ? diameter : rect.height;
        shape.setAttribute('cx', rect.width / 2);
        shape.setAttribute('cy', rect.height / 2);
        shape.setAttribute('rx', Math.max(width - 1, 0) / 2);
        shape.setAttribute('ry', Math.max(height - 1, 0) / 2);
      }
    };
    arrange(row);
    shape.setAttribute('stroke', '#000000');
    shape.setAttribute('stroke-width', '1');
    shape.setAttribute('fill', 'none');
    lamp.appendChild(shape);
    dom.listenMouse(lamp, id);
    return { element: lamp, shape: shape, arrange: arrange };
  }

  // The names of NumbersOf(const Control&) in web_backend.cpp, in its order,
  // a member of the font or the narrow place written as one word
  // (font.height: fontHeight), a function of the row by its own name.
  const ROW = ['kind', 'x', 'y', 'width', 'height', 'fontHeight', 'fontBold', 'textColor', 'backColor', 'multiLine',
               'wrap', 'alignment', 'inputMode', 'minimum', 'maximum', 'position', 'tickInterval', 'pageStep', 'lineStep',
               'shape', 'fill', 'readOnly', 'rows', 'rowHeight', 'gridRowsInView', 'narrowX', 'narrowY',
               'narrowWidth', 'narrowHeight'];
  const COLOURS = ['textColor', 'backColor', 'fill'];
  const FLAGS = ['fontBold', 'multiLine', 'wrap', 'readOnly'];
  // A grid column's numbers, NumbersOf(const GridColumn&): each column's
  // follow the row's, in the columns' order.
  const COLUMN = ['width', 'alignment', 'rowHeader', 'editable'];
  const COLUMN_FLAGS = ['rowHeader', 'editable'];

  function rowOf(numbers, name, text, face, pictureNumbers, pictureTexts, label, captions, pages) {
    const row = { name: name, text: text, face: face, picture: null, label: label || '', pages: pages || [] };
    ROW.forEach(function (key, at) { row[key] = numbers[at]; });
    for (const key of COLOURS) row[key] = row[key] >>> 0;
    for (const key of FLAGS) row[key] = row[key] !== 0;
    row.narrow = { x: row.narrowX, y: row.narrowY, width: row.narrowWidth, height: row.narrowHeight };
    row.columns = (captions || []).map(function (caption, column) {
      const at = ROW.length + column * COLUMN.length;
      const each = { caption: caption };
      COLUMN.forEach(function (key, offset) { each[key] = numbers[at + offset]; });
      for (const key of COLUMN_FLAGS) each[key] = each[key] !== 0;
      return each;
    });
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

  function flush(id) {
    const control = dom.controls[id];
    if (!control || !control.editBox || control.pending === '') return;
    const box = control.element;
    box.value += control.pending;
    control.pending = '';
    ++control.revision;
    box.setSelectionRange(box.value.length, box.value.length);
    box.scrollTop = box.scrollHeight;
  }

  dom.font = font;
  dom.css = css;
  dom.place = place;
  dom.placeAt = placeAt;
  dom.nameByLayout = nameByLayout;
  dom.colours = colours;
  dom.flush = flush;

  Object.assign(tkDom, {
    // A control's numbers come in the order of ROW, its picture's as
    // pictureOf reads them; both are views into the module's memory, read
    // before anything else happens.
    createControl: function (id, numbers, name, text, face, pictureNumbers, pictureTexts, label, captions, pages) {
      const row = rowOf(numbers, name, text, face, pictureNumbers, pictureTexts, label, captions, pages);
      let control;
      switch (row.kind) {
        case Kind.Label: control = createLabel(id, row); break;
        case Kind.EditBox: control = createEditBox(id, row); break;
        case Kind.Button: control = createButton(id, row); break;
        case Kind.CheckBox: control = createCheckBox(id, row); break;
        case Kind.Slider: control = createSlider(id, row); break;
        case Kind.PictureBox: control = createPictureBox(id, row); break;
        case Kind.ShapeBox: control = createShapeBox(id, row); break;
        case Kind.Grid: control = dom.createGrid(id, row); break;
        case Kind.TabBar: control = dom.createTabBar(id, row); break;
        case Kind.CodeBox: control = dom.createCodeBox(id, row); break;
        default: control = { timer: null, due: -1, frame: 0 }; break;
      }
      control.kind = row.kind;
      control.row = row;
      dom.controls[id] = control;
      if (control.element) {
        dom.client.appendChild(control.element);
        // Placed where the window's arrangement puts it, once the window
        // knows which it shows.
        if (dom.narrowShown) dom.arrangeControl(control, true);
      }
    },

    // A control on a tab page the program does not show: out of sight, out
    // of a screen reader's hearing, and out of reach of a click or a key.
    setVisible: function (id, visible) {
      const control = dom.controls[id];
      if (!control || !control.element) return;
      control.element.style.display = visible ? '' : 'none';
      if (visible && control.shown) control.shown();
      dom.visibilityChanged();
    },

    text: function (id) {
      flush(id);
      return dom.controls[id].element.value;
    },

    // The text as UTF-8 bytes, for the backend.
    textBytes: function (id) {
      return utf8Encoder.encode(this.text(id));
    },

    // Counts the changes of a box's text, so that the backend converts a
    // text it has read before only once.
    revision: function (id) {
      const control = dom.controls[id];
      return control.revision + (control.pending === '' ? 0 : 1);
    },

    // Takes the text as UTF-8 bytes. Returns the box's revision when it
    // holds the text as written, so that the backend need not read a text
    // it has just written; -1 when the browser cleaned the value up on the
    // way in.
    setText: function (id, bytes) {
      const text = utf8Decoder.decode(bytes);
      const box = dom.controls[id].element;
      dom.controls[id].pending = '';
      ++dom.controls[id].revision;
      box.value = text;
      this.caretToStart(id);
      return box.value.length === text.length ? dom.controls[id].revision : -1;
    },

    // A new value puts the caret at the end and keeps the scroll place; the
    // caret goes to the start. Scrolling a box whose value was just replaced
    // would lay a pasted million characters out at once, so the multi-line
    // box alone is scrolled back, where that is cheap.
    caretToStart: function (id) {
      const box = dom.controls[id].element;
      box.setSelectionRange(0, 0);
      if (box.tagName === 'TEXTAREA') box.scrollTop = 0;
    },

    // Appends are gathered and inserted in one go once the handler has
    // returned: a listing of a few hundred lines written by one handler
    // would otherwise lay the box out after every line.
    appendText: function (id, text) {
      const control = dom.controls[id];
      if (control.pending === '') queueMicrotask(function () { flush(id); });
      control.pending += text;
    },

    select: function (id, from, to) {
      flush(id);
      dom.controls[id].element.setSelectionRange(from, to, 'forward');
    },

    setFill: function (id, fill, description) {
      const lamp = dom.controls[id];
      lamp.shape.setAttribute('fill', fill === DEFAULT_COLOR ? 'none' : css(fill));
      lamp.element.setAttribute('aria-description', description);
    },

    checked: function (id) {
      return dom.controls[id].input.checked;
    },

    // A box ticked by the program: no change or click event comes of it.
    setChecked: function (id, checked) {
      dom.controls[id].input.checked = checked;
    },

    sliderPosition: function (id) {
      return Number(dom.controls[id].input.value);
    },

    // The core has already kept the position within the range. Neither
    // announces a change: the page hears only the user's own.
    setSliderRange: function (id, minimum, maximum) {
      const slider = dom.controls[id];
      slider.range.minimum = minimum;
      slider.range.maximum = maximum;
      slider.input.min = minimum;
      slider.input.max = maximum;
      slider.drawTicks();
    },

    setSliderPosition: function (id, position) {
      dom.controls[id].input.value = position;
    },

    // Browsers never queue missed interval ticks: a handler that overruns
    // the period delays the next tick instead of piling ticks up.
    startTimer: function (id, period) {
      const timer = dom.controls[id];
      if (timer.timer) clearInterval(timer.timer);
      timer.period = period;
      timer.due = performance.now() + period;
      timer.timer = setInterval(function () {
        const now = performance.now();
        timer.due = now + timer.period;
        dom.deliver(Input.Tick, id, Phase.AfterControl, null, 0, 0, false, now);
      }, period);
    },

    stopTimer: function (id) {
      const timer = dom.controls[id];
      if (timer.timer) clearInterval(timer.timer);
      timer.timer = null;
      timer.due = -1;
    },

    // A tick for every frame the page shows, with the frame's own time; the
    // next frame is asked for first, so that a handler may stop the timer.
    startFrameTimer: function (id) {
      const timer = dom.controls[id];
      if (timer.frame) return;
      const tick = function (time) {
        timer.frame = requestAnimationFrame(tick);
        dom.deliver(Input.Tick, id, Phase.AfterControl, null, 0, 0, false, time);
      };
      timer.frame = requestAnimationFrame(tick);
    },

    stopFrameTimer: function (id) {
      const timer = dom.controls[id];
      if (timer.frame) cancelAnimationFrame(timer.frame);
      timer.frame = 0;
    },

    // For tests: milliseconds until the timer's next tick, -1 while stopped.
    timerRemaining: function (id) {
      const timer = dom.controls[id];
      return timer.due < 0 ? -1 : Math.max(Math.round(timer.due - performance.now()), 0);
    },
  });
})(tkDomShared, tkDom);
