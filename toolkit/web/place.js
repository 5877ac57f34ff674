// Where a window sits on the page and which faces draw its text there:
// shared by the backend (dom.js) and the page's own early script, which
// places the window as it stands at the start before the program has
// loaded, so that the two agree to the pixel.
var tkPlace = (function () {
  'use strict';

  // Room kept free around a window that has to shrink to fit the screen,
  // and the window's place below the page's top where there is room.
  const FIT_MARGIN = 4;
  const TOP = 24;

  return {
    // The window keeps its layout size and shrinks as a whole where the
    // screen is too small for it: the room the page has, less a small
    // margin all round, over the layout's outer size. It never grows past
    // 1:1. Centred across the page, a little below its top.
    fit: function (roomWidth, roomHeight, outerWidth, outerHeight) {
      let scale = Math.min(1, (roomWidth - 2 * FIT_MARGIN) / outerWidth, (roomHeight - 2 * FIT_MARGIN) / outerHeight);
      scale = Math.max(scale, 0.1);
      const width = outerWidth * scale;
      const height = outerHeight * scale;
      return {
        scale: scale,
        left: Math.max(Math.floor((roomWidth - width) / 2), FIT_MARGIN),
        top: Math.max(Math.min(TOP, Math.floor((roomHeight - height) / 2)), FIT_MARGIN),
      };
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
