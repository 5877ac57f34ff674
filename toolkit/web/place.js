// Where a window sits on the page, which faces draw its text there, and how
// far a finger's reach grows round each of its small controls: shared by
// the backend (dom_window.js, dom_controls.js, dom_input.js) and the page's
// own early script, which places the window as it stands at the start
// before the program has loaded, so that the two agree to the pixel.
var tkPlace = (function () {
  'use strict';

  // Room kept free around a window that has to shrink to fit the screen,
  // and the window's place below the page's top where there is room.
  const FIT_MARGIN = 4;
  const TOP = 24;
  // A finger's target, in the page's pixels: at least this wide and high,
  // or, where smaller, a circle of this diameter round its middle clear of
  // every other target and of every other small target's circle.
  const TARGET = 24;
  // A window with an arrangement for phones takes it rather than shrink
  // below this: its small text would be too small to read (12 px at 90 % is
  // 10.8 px), however well a finger still hits its controls.
  const READABLE = 0.9;
  // How far short of TARGET a measure may fall: the engines lay out in
  // fractions of a pixel, and an audit rounds to a twentieth of one.
  const SLACK = 0.01;

  const NO_GROWTH = { left: 0, top: 0, right: 0, bottom: 0 };

  // An element's border box in the window's own pixels, from the frame's
  // padding edge, whatever the window's scale (offsets ignore transforms);
  // null where it is not laid out.
  function boxIn(frame, element) {
    let x = 0, y = 0, at = element;
    for (; at && at !== frame; at = at.offsetParent) {
      x += at.offsetLeft;
      y += at.offsetTop;
    }
    if (at !== frame || !(element.offsetWidth > 0) || !(element.offsetHeight > 0)) return null;
    return { x: x, y: y, width: element.offsetWidth, height: element.offsetHeight };
  }

  // What a control shows, its grown reach left out.
  function faceIn(frame, element) {
    const box = boxIn(frame, element);
    if (!box) return null;
    const grown = element.tkGrowth || NO_GROWTH;
    return {
      x: box.x + grown.left, y: box.y + grown.top,
      width: box.width - grown.left - grown.right, height: box.height - grown.top - grown.bottom,
    };
  }

  // Where a small target's reach may grow: the client area; the close box
  // in its title bar and up into the page above the window. A box that
  // scrolls keeps its engine's scroll bar inside its border and does not
  // grow (nor does it need to: every one is tall); nor do the tabs, which
  // stand side by side in their bar, each wide enough to be spaced.
  function roomOf(element) {
    if (element.classList.contains('tk-close')) return 'title';
    if (element.matches('.tk-button, .tk-field, .tk-check > input, .tk-slider > input')) return 'client';
    return null;
  }

  // The window as laid out: every target with its face and room to grow,
  // and every other control in the client area, which no target's reach may
  // take (a label, a lamp, a picture, a check box's caption).
  function measure(frame) {
    const measured = { targets: [], others: [], client: null, title: null };
    const client = frame.querySelector('.tk-client');
    const clientBox = client && boxIn(frame, client);
    if (!clientBox) return measured;
    measured.client = clientBox;
    const title = frame.querySelector('.tk-title');
    measured.title = title && boxIn(frame, title);
    for (const element of frame.querySelectorAll('button, input, textarea')) {
      if (element.hidden || element.type === 'hidden') continue;
      const face = faceIn(frame, element);
      if (face) measured.targets.push({ element: element, face: face, room: roomOf(element) });
    }
    // Lamps are SVG, which has no offsets: their places on the page, back
    // in the window's pixels.
    const page = client.getBoundingClientRect();
    const scale = page.width / client.offsetWidth;
    const targets = new Set(measured.targets.map(function (target) { return target.element; }));
    for (const element of client.children) {
      if (targets.has(element)) continue;
      const box = element.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) continue;
      measured.others.push({
        element: element,
        rect: {
          x: clientBox.x + Math.round((box.left - page.left) / scale), y: clientBox.y + Math.round((box.top - page.top) / scale),
          width: Math.round(box.width / scale), height: Math.round(box.height / scale),
        },
      });
    }
    return measured;
  }

  function overlap(a, b) {
    const x = Math.max(a.x, b.x), y = Math.max(a.y, b.y);
    const right = Math.min(a.x + a.width, b.x + b.width), bottom = Math.min(a.y + a.height, b.y + b.height);
    return right > x && bottom > y ? { x: x, y: y, width: right - x, height: bottom - y } : null;
  }

  function within(inner, outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
      inner.y + inner.height <= outer.y + outer.height;
  }

  function middle(rect) {
    return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
  }

  function distanceToRect(point, rect) {
    const dx = Math.max(rect.x - point.x, 0, point.x - (rect.x + rect.width));
    const dy = Math.max(rect.y - point.y, 0, point.y - (rect.y + rect.height));
    return Math.hypot(dx, dy);
  }

  // Each target's reach at this scale: a target smaller than a finger
  // grows, its face kept where it is, to a finger's size in the empty space
  // round it, as near its face's middle as that space allows: never over
  // another control or another target's reach (only where its own face
  // already lies over one), never into the circle a small target keeps
  // clear, never out of its room. `above` is the page's room above the
  // window, in the page's pixels. The plan holds when every target is a
  // finger's size or keeps its circle clear.
  function plan(measured, scale, above) {
    const targets = measured.targets;
    const need = Math.ceil(TARGET / scale - 1e-6);
    const radius = (TARGET / 2 - SLACK) / scale;
    const large = function (rect) {
      return rect.width * scale + SLACK >= TARGET && rect.height * scale + SLACK >= TARGET;
    };
    const areas = targets.map(function (target) { return target.face; });
    // Settled: the reach is final (grown, or a target that does not grow).
    const settled = targets.map(function (target) { return !target.room || large(target.face); });
    const rooms = {
      client: measured.client,
      title: measured.title && {
        x: measured.title.x, y: measured.title.y - Math.floor(above / scale),
        width: measured.title.width, height: measured.title.height + Math.floor(above / scale),
      },
    };

    const reach = function (at) {
      const face = targets[at].face, room = rooms[targets[at].room];
      const width = Math.max(face.width, need), height = Math.max(face.height, need);
      if (!room) return null;
      const xLow = Math.max(face.x + face.width - width, room.x), xHigh = Math.min(face.x, room.x + room.width - width);
      const yLow = Math.max(face.y + face.height - height, room.y);
      const yHigh = Math.min(face.y, room.y + room.height - height);
      if (xLow > xHigh || yLow > yHigh) return null;
      // What could stand in the way of any of the places tried.
      const span = { x: xLow - radius, y: yLow - radius, width: xHigh - xLow + width + 2 * radius,
                     height: yHigh - yLow + height + 2 * radius };
      const rects = [], circles = [];
      areas.forEach(function (area, other) {
        if (other === at || !overlap(area, span)) return;
        rects.push(area);
        if (settled[other] && !large(area)) circles.push(middle(area));
      });
      for (const other of measured.others) {
        if (!other.element.contains(targets[at].element) && overlap(other.rect, span)) rects.push(other.rect);
      }
      const free = function (rect) {
        for (const taken of rects) {
          const common = overlap(rect, taken);
          if (common && !within(common, face)) return false;
        }
        for (const point of circles) {
          if (distanceToRect(point, rect) < radius) return false;
        }
        return true;
      };
      const centre = middle(face);
      const places = [];
      for (let y = yLow; y <= yHigh; ++y) {
        for (let x = xLow; x <= xHigh; ++x) {
          const dx = x + width / 2 - centre.x, dy = y + height / 2 - centre.y;
          places.push({ x: x, y: y, off: dx * dx + dy * dy });
        }
      }
      places.sort(function (a, b) { return a.off - b.off || a.y - b.y || a.x - b.x; });
      for (const place of places) {
        const rect = { x: place.x, y: place.y, width: width, height: height };
        if (free(rect)) return rect;
      }
      return null;
    };

    for (let at = 0; at < targets.length; ++at) {
      if (settled[at]) continue;
      areas[at] = reach(at) || targets[at].face;
      settled[at] = true;
    }

    let holds = true;
    for (let at = 0; at < areas.length && holds; ++at) {
      if (large(areas[at])) continue;
      const centre = middle(areas[at]);
      for (let other = 0; other < areas.length; ++other) {
        if (other === at) continue;
        const there = areas[other];
        if (distanceToRect(centre, there) < radius ||
            (!large(there) && Math.hypot(centre.x - middle(there).x, centre.y - middle(there).y) < 2 * radius)) {
          holds = false;
          break;
        }
      }
    }
    return { holds: holds, areas: areas };
  }

  // The reach set on the element: its border box grown by `growth`, the
  // grown part a transparent border round the face (the style sheet draws
  // every face inside its border), so that a finger's touch there is the
  // element's own touch. `face` is the face's place in its containing block.
  // A face with an edge of its own in its border (a field's, which clips
  // its text) keeps it inside the grown border, where the style sheet draws
  // it from --tk-reach-*.
  const SIDES = ['left', 'top', 'right', 'bottom'];

  function leastOf(least) {
    return typeof least === 'function' ? least() : least;
  }

  function setGrowth(element, face, growth) {
    const style = element.style;
    if (!element.tkGrowth) {
      const computed = getComputedStyle(element);
      element.tkGrowth = {
        saved: [style.left, style.top, style.width, style.height],
        border: SIDES.map(function (side) { return parseFloat(computed['border-' + side + '-width']) || 0; }),
      };
    }
    const grown = Object.assign(element.tkGrowth, growth);
    element.classList.add('tk-reach');
    style.left = face.x - growth.left + 'px';
    style.top = face.y - growth.top + 'px';
    style.width = face.width + growth.left + growth.right + 'px';
    style.height = face.height + growth.top + growth.bottom + 'px';
    SIDES.forEach(function (side, at) {
      style.setProperty('border-' + side + '-width', grown.border[at] + growth[side] + 'px');
      style.setProperty('--tk-reach-' + side, growth[side] + 'px');
    });
  }

  function ungrowElement(element) {
    const grown = element.tkGrowth;
    if (!grown) return;
    const style = element.style;
    style.left = grown.saved[0];
    style.top = grown.saved[1];
    style.width = grown.saved[2];
    style.height = grown.saved[3];
    for (const side of SIDES) {
      style.removeProperty('border-' + side + '-width');
      style.removeProperty('--tk-reach-' + side);
    }
    element.classList.remove('tk-reach');
    delete element.tkGrowth;
  }

  function grownIn(element) {
    return [...element.querySelectorAll('button, input')].filter(function (each) { return each.tkGrowth; });
  }

  function contains(box, x, y) {
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
  }

  return {
    FIT_MARGIN: FIT_MARGIN,

    // The window keeps its layout size and shrinks as a whole where the
    // screen is too small for it: the room the page has, less a small
    // margin all round, over the layout's outer size. It never grows past
    // 1:1. Centred across the page, a little below its top.
    // It never shrinks past its least scale (leastScale): there the page
    // scrolls instead. A window fitted by its width alone (widthOnly: a
    // narrow arrangement, taller than a phone's screen) lets the page
    // scroll down it, as any tall page on a phone.
    // `least` may be a function that measures it: it is called only where
    // the window would shrink, as measuring lays the window out again.
    fit: function (roomWidth, roomHeight, outerWidth, outerHeight, least, widthOnly) {
      const byWidth = (roomWidth - 2 * FIT_MARGIN) / outerWidth;
      let scale = widthOnly ? Math.min(1, byWidth) : Math.min(1, byWidth, (roomHeight - 2 * FIT_MARGIN) / outerHeight);
      if (scale < 1) scale = Math.max(scale, leastOf(least) || 0.1);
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
    // have to shrink past its least scale, or below READABLE, to fit the
    // page's width, the narrow one (null where the layout has none), fitted
    // to the width alone. The height alone never asks for the narrow one,
    // which is taller. Each least scale may be a function, as for fit: a
    // phone held upright, too narrow for the layout at READABLE, never
    // measures the layout's own arrangement.
    arrange: function (roomWidth, roomHeight, normal, narrow) {
      const byWidth = (roomWidth - 2 * FIT_MARGIN) / normal.width;
      if (narrow && (byWidth < READABLE || byWidth < leastOf(normal.least))) {
        return { narrow: true, placed: this.fit(roomWidth, roomHeight, narrow.width, narrow.height, narrow.least, true) };
      }
      return { narrow: false, placed: this.fit(roomWidth, roomHeight, normal.width, normal.height, normal.least) };
    },

    // The least scale at which a finger still hits what it aims at in the
    // window laid out in `frame` (buttons, boxes, check boxes, sliders), its
    // small targets' reach grown as far as the empty space round them
    // allows (grow): below it, a window of many small controls close
    // together would be a window nobody can use by touch. Where even 1:1 is
    // too tight, 1. Measured with the room above the window it has on a
    // page taller than it, or at the page's margin for a window fitted by
    // its width alone (widthOnly, as fit). Leaves the window as it is.
    leastScale: function (frame, widthOnly) {
      const measured = measure(frame);
      const above = widthOnly ? FIT_MARGIN : TOP;
      let least = 1;
      for (let step = 99; step >= 10 && plan(measured, step / 100, above).holds; --step) least = step / 100;
      return least;
    },

    // Small Song text is drawn from the face's own bitmaps, whose squares
    // come out even only where a font pixel covers whole device pixels; at
    // any other ratio of device to window pixels the outline face draws
    // darker strokes.
    bitmapsCrisp: function (devicePixelsPerPixel) {
      return devicePixelsPerPixel >= 1 && Math.abs(devicePixelsPerPixel - Math.round(devicePixelsPerPixel)) < 0.01;
    },

    // The fitted place applied to the window's frame, whichever builds it,
    // and each small target's reach grown for that scale.
    apply: function (frame, placed) {
      frame.style.transform = placed.scale < 1 ? 'scale(' + placed.scale + ')' : '';
      frame.style.left = placed.left + 'px';
      frame.style.top = placed.top + 'px';
      frame.classList.toggle('tk-outline-text', !this.bitmapsCrisp((window.devicePixelRatio || 1) * placed.scale));
      this.grow(frame, placed.scale, placed.top);
    },

    // Every small target's reach grown for the window at `scale`, `above`
    // page pixels below the page's top (plan). Where some target cannot be
    // given its reach at this scale, the others still get theirs.
    grow: function (frame, scale, above) {
      const measured = measure(frame);
      const planned = plan(measured, scale, above);
      // Each face's place in its own containing block, read before any is moved.
      const places = measured.targets.map(function (target) {
        const element = target.element, grown = element.tkGrowth || NO_GROWTH;
        return {
          x: element.offsetLeft + grown.left, y: element.offsetTop + grown.top,
          width: target.face.width, height: target.face.height,
        };
      });
      measured.targets.forEach(function (target, at) {
        const face = target.face, area = planned.areas[at], grown = target.element.tkGrowth;
        const growth = {
          left: face.x - area.x, top: face.y - area.y,
          right: area.x + area.width - face.x - face.width, bottom: area.y + area.height - face.y - face.height,
        };
        if (!growth.left && !growth.top && !growth.right && !growth.bottom) {
          ungrowElement(target.element);
        } else if (!grown || grown.left !== growth.left || grown.top !== growth.top || grown.right !== growth.right ||
                   grown.bottom !== growth.bottom) {
          setGrowth(target.element, places[at], growth);
        }
      });
    },

    // Every target back to its face alone: before the window's controls are
    // placed anew (another arrangement), which places the faces.
    ungrow: function (frame) {
      for (const element of grownIn(frame)) ungrowElement(element);
    },

    // Whether a point on the page (client coordinates) lies within a
    // control's reach: its element, or a part of it grown past it (a check
    // box's square grown past its caption's box).
    reaches: function (element, x, y) {
      if (contains(element.getBoundingClientRect(), x, y)) return true;
      return grownIn(element).some(function (part) { return contains(part.getBoundingClientRect(), x, y); });
    },

    // A point on the page in a control's own pixels, as the desktop gives
    // it, whatever the window's scale: from its face's top-left corner. A
    // point within the control's grown reach is the nearest point of its
    // face, so that a touch beside a control is one on it.
    pointOn: function (element, x, y, scale) {
      const box = element.getBoundingClientRect();
      const grown = element.tkGrowth || NO_GROWTH;
      const at = [Math.floor((x - box.left) / scale) - grown.left, Math.floor((y - box.top) / scale) - grown.top];
      if (element.tkGrowth || grownIn(element).length > 0) {
        if (!this.reaches(element, x, y)) return at;
        const width = Math.round(box.width / scale) - grown.left - grown.right;
        const height = Math.round(box.height / scale) - grown.top - grown.bottom;
        at[0] = Math.min(Math.max(at[0], 0), width - 1);
        at[1] = Math.min(Math.max(at[1], 0), height - 1);
      }
      return at;
    },
  };
})();
