// Where a window sits on the page and which faces draw its text there:
// shared by the backend (dom_window.js, dom_controls.js) and the page's
// own early script, which places the window as it stands at the start
// before the program has loaded, so that the two agree to the pixel.
var tkPlace = (function () {
  'use strict';

  // Room kept free around a window that has to shrink to fit the screen,
  // and the window's place below the page's top where there is room.
  const FIT_MARGIN = 4;
  const TOP = 24;
  // A finger's target: smaller ones must keep a circle of this diameter
  // round their middle clear of every other target and its circle.
  const TARGET = 24;

  // What a finger can hit in a window: its rectangles in the window's own
  // pixels, whatever the window's scale (offsets ignore transforms).
  function targets(frame) {
    const found = [];
    for (const element of frame.querySelectorAll('button, input, textarea')) {
      if (element.hidden || element.type === 'hidden') continue;
      let x = 0, y = 0;
      for (let at = element; at && at !== frame; at = at.offsetParent) {
        x += at.offsetLeft;
        y += at.offsetTop;
      }
      if (element.offsetWidth > 0 && element.offsetHeight > 0) {
        found.push({ x: x, y: y, width: element.offsetWidth, height: element.offsetHeight });
      }
    }
    return found;
  }

  function distanceToBox(px, py, box) {
    const dx = Math.max(box.x - px, 0, px - (box.x + box.width));
    const dy = Math.max(box.y - py, 0, py - (box.y + box.height));
    return Math.hypot(dx, dy);
  }

  // Whether every target is big enough for a finger at this scale, or,
  // where it is smaller, spaced enough that the finger cannot land on its
  // neighbour instead.
  function fingersFit(boxes, scale) {
    const small = boxes.map(function (box) {
      return box.width * scale < TARGET || box.height * scale < TARGET;
    });
    for (let i = 0; i < boxes.length; ++i) {
      if (!small[i]) continue;
      const cx = (boxes[i].x + boxes[i].width / 2) * scale, cy = (boxes[i].y + boxes[i].height / 2) * scale;
      for (let j = 0; j < boxes.length; ++j) {
        if (j === i) continue;
        const box = boxes[j];
        const scaled = { x: box.x * scale, y: box.y * scale, width: box.width * scale, height: box.height * scale };
        if (distanceToBox(cx, cy, scaled) < TARGET / 2) return false;
        if (small[j] && Math.hypot(cx - (scaled.x + scaled.width / 2), cy - (scaled.y + scaled.height / 2)) < TARGET) {
          return false;
        }
      }
    }
    return true;
  }

  return {
    // The window keeps its layout size and shrinks as a whole where the
    // screen is too small for it: the room the page has, less a small
    // margin all round, over the layout's outer size. It never grows past
    // 1:1. Centred across the page, a little below its top.
    // It never shrinks past its least scale (leastScale): there the page
    // scrolls instead. A window fitted by its width alone (widthOnly: a
    // narrow arrangement, taller than a phone's screen) lets the page
    // scroll down it, as any tall page on a phone.
    fit: function (roomWidth, roomHeight, outerWidth, outerHeight, least, widthOnly) {
      const byWidth = (roomWidth - 2 * FIT_MARGIN) / outerWidth;
      let scale = widthOnly ? Math.min(1, byWidth) : Math.min(1, byWidth, (roomHeight - 2 * FIT_MARGIN) / outerHeight);
      scale = Math.max(scale, least || 0.1);
      const width = outerWidth * scale;
      const height = outerHeight * scale;
      return {
        scale: scale,
        left: Math.max(Math.floor((roomWidth - width) / 2), FIT_MARGIN),
        top: Math.max(Math.min(TOP, Math.floor((roomHeight - height) / 2)), FIT_MARGIN),
      };
    },

    // The arrangement a window shows and its place: the layout's own
    // (normal: its outer width, height and least scale), or where that would
    // have to shrink past its least scale to fit the page's width, the
    // narrow one (null where the layout has none), fitted to the width
    // alone. The height alone never asks for the narrow one, which is taller.
    arrange: function (roomWidth, roomHeight, normal, narrow) {
      if (narrow && (roomWidth - 2 * FIT_MARGIN) / normal.width < normal.least) {
        return { narrow: true, placed: this.fit(roomWidth, roomHeight, narrow.width, narrow.height, narrow.least, true) };
      }
      return { narrow: false, placed: this.fit(roomWidth, roomHeight, normal.width, normal.height, normal.least) };
    },

    // The least scale at which a finger still hits what it aims at in the
    // window laid out in `frame` (buttons, boxes, check boxes, sliders):
    // a window of many small controls shrunk to a phone's width would be
    // a window nobody can use by touch. Where even 1:1 is too tight, 1.
    leastScale: function (frame) {
      const boxes = targets(frame);
      let least = 1;
      for (let step = 99; step >= 10 && fingersFit(boxes, step / 100); --step) least = step / 100;
      return least;
    },

    // Small Song text is drawn from the face's own bitmaps, whose squares
    // come out even only where a font pixel covers whole device pixels; at
    // any other ratio of device to window pixels the outline face draws
    // darker strokes.
    bitmapsCrisp: function (devicePixelsPerPixel) {
      return devicePixelsPerPixel >= 1 && Math.abs(devicePixelsPerPixel - Math.round(devicePixelsPerPixel)) < 0.01;
    },

    // The fitted place applied to the window's frame, whichever builds it.
    apply: function (frame, placed) {
      frame.style.transform = placed.scale < 1 ? 'scale(' + placed.scale + ')' : '';
      frame.style.left = placed.left + 'px';
      frame.style.top = placed.top + 'px';
      frame.classList.toggle('tk-outline-text', !this.bitmapsCrisp((window.devicePixelRatio || 1) * placed.scale));
    },
  };
})();
