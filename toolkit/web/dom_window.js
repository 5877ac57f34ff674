// The window: a framed box of the page with its caption and close box,
// shown centred and fitted to the screen (tkPlace) in the arrangement that
// suits the screen, each small control's reach grown for a finger at the
// scale it is shown at, and its text drawn again in the faces that are
// crisp at that scale.

(function (dom, tkDom) {
  'use strict';

  // Not destructured: the optimiser of Debian's Emscripten drops a
  // destructuring declaration, taking the names it makes for unused.
  const Input = dom.Input, Phase = dom.Phase, Kind = dom.Kind, WINDOW = dom.WINDOW, FRAME = dom.FRAME;

  // The face colours of the three visual styles; no style is the plain grey.
  const FACES = { 0: '#efefef', 1: '#ece9d8', 2: '#e4ecf7', 3: '#e6eee0' };

  // The face a shade darker (unchosen tabs, a scroll bar's trough), as an
  // opaque colour: every engine then draws the same pixels.
  function shadeOf(face) {
    let shade = '#';
    for (let at = 1; at < 7; at += 2) {
      shade += Math.round(parseInt(face.slice(at, at + 2), 16) * 0.94).toString(16).padStart(2, '0');
    }
    return shade;
  }

  let titleText = null;
  let outer = null;     // the layout's outer size, which the fit keeps in view
  let leastScale = 0.1; // below it the window's controls are too small to touch
  // Whether a least scale must be measured again before it is used: the
  // window shown, or its controls changed since (a tab page shown or
  // hidden). Before the window shows there is nothing to measure.
  let leastStale = { normal: false, narrow: false };
  let drawnRatio = 1;   // device pixels per window pixel the text was drawn for
  // The client sizes of the two arrangements: the layout's, and the narrow
  // one for a screen too narrow for it (null where the layout has none),
  // with the narrow one's outer size and least scale.
  let clientSizes = { normal: null, narrow: null };
  let narrowOuter = null;
  let narrowLeast = 0.1;
  let remeasuring = false;
  let placedAt = null;  // the window's place and scale on the page (tkPlace.fit)

  function devicePixelsPerPixel() {
    return (window.devicePixelRatio || 1) * dom.scale;
  }

  // Every control at its place in one of the two arrangements, and the
  // window at that arrangement's size.
  function arrangeControl(control, narrow) {
    const rect = narrow ? control.row.narrow : control.row;
    dom.placeAt(control.element, rect);
    if (control.arrange) control.arrange(rect);
  }

  function arrange(narrow) {
    if (dom.narrowShown === narrow || (narrow && !clientSizes.narrow)) return;
    dom.narrowShown = narrow;
    // The faces move; each small target's reach is grown again once the
    // window is placed in this arrangement (tkPlace.apply).
    tkPlace.ungrow(dom.frame);
    const size = narrow ? clientSizes.narrow : clientSizes.normal;
    dom.frame.style.width = size.width + FRAME.left + FRAME.right + 'px';
    dom.frame.style.height = size.height + FRAME.top + FRAME.bottom + 'px';
    dom.client.style.width = size.width + 'px';
    dom.client.style.height = size.height + 'px';
    for (const control of dom.controls) {
      if (control && control.element) arrangeControl(control, narrow);
    }
  }

  // The least scale of each arrangement, measured as laid out; never less
  // than measured before, so that a tab page the user opens later can only
  // make the window larger, never smaller under the finger. Measured when
  // the fit first needs it (tkPlace.arrange): each measure lays the window
  // out in that arrangement, which a phone held upright, say, never needs
  // for the layout's own.
  function measureLeast() {
    leastStale = { normal: true, narrow: true };
  }

  function leastOf(narrow) {
    const which = narrow ? 'narrow' : 'normal';
    if (leastStale[which]) {
      leastStale[which] = false;
      const shown = dom.narrowShown;
      arrange(narrow);
      const measured = tkPlace.leastScale(dom.frame, narrow);
      if (narrow) narrowLeast = Math.max(narrowLeast, measured);
      else leastScale = Math.max(leastScale, measured);
      arrange(shown);
    }
    return narrow ? narrowLeast : leastScale;
  }

  // The window shrinks as a whole where the screen is too small for it
  // (tkPlace.fit), and a control too small for a finger at that scale
  // reaches into the empty space round it (tkPlace.apply, tkPlace.grow).
  // Where it would have to shrink past its least scale to
  // fit the screen's width and the layout has a narrow arrangement, that
  // shows instead, fitted to the width alone: a phone held upright scrolls
  // a tall page. The on-screen keyboard and a pinch zoom leave the page's
  // own size alone, so neither shrinks the window nor changes its
  // arrangement.
  function fit() {
    if (!dom.frame || !outer) return;
    const chosen = tkPlace.arrange(document.documentElement.clientWidth, window.innerHeight,
      { width: outer.width, height: outer.height, least: function () { return leastOf(false); } },
      narrowOuter && { width: narrowOuter.width, height: narrowOuter.height, least: function () { return leastOf(true); } });
    const narrow = chosen.narrow, placed = chosen.placed;
    arrange(narrow);
    placedAt = placed;
    dom.scale = placed.scale;
    // The title bar's text is the style sheet's: its face follows the same
    // rule as the controls'.
    tkPlace.apply(dom.frame, placed);
    dom.frame.dataset.scale = String(dom.scale);
    dom.frame.classList.toggle('tk-narrow', narrow);
    if (devicePixelsPerPixel() !== drawnRatio) redrawText();
  }

  // Text and pictures again, with the face that is crisp at this scale.
  function redrawText() {
    drawnRatio = devicePixelsPerPixel();
    for (const control of dom.controls) {
      if (!control || !control.row || !control.element) continue;
      if (control.kind !== Kind.ShapeBox) {
        control.element.style.font = dom.font(control.row.face, control.row.fontHeight, control.row.fontBold);
      }
      if (control.redraw) control.redraw();
    }
  }

  // A field the user types into stays in view when the on-screen keyboard
  // takes the lower part of the screen.
  function keepFocusInView() {
    const focused = document.activeElement;
    if (!dom.frame || !focused || !dom.frame.contains(focused) || !focused.matches('input, textarea')) return;
    focused.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }

  function setVisible(visible) {
    if (dom.frame) dom.frame.style.display = visible ? 'block' : 'none';
  }

  // A new screen size, a turned phone or another pixel ratio fits the
  // window anew.
  function listenToPageFit() {
    window.addEventListener('resize', fit);
    window.addEventListener('orientationchange', fit);
    if (window.visualViewport) window.visualViewport.addEventListener('resize', keepFocusInView);
    const watchRatio = function () {
      const query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      query.addEventListener('change', function () { fit(); watchRatio(); }, { once: true });
    };
    watchRatio();
  }

  // Controls shown or hidden with their tab page: the window's least scale
  // measured again once the page has changed, for the controls now shown.
  function visibilityChanged() {
    if (!dom.frame || !outer || remeasuring) return;
    remeasuring = true;
    queueMicrotask(function () {
      remeasuring = false;
      if (!dom.frame || !outer) return;
      measureLeast();
      fit();
    });
  }

  dom.devicePixelsPerPixel = devicePixelsPerPixel;
  dom.listenToPageFit = listenToPageFit;
  dom.arrangeControl = arrangeControl;
  dom.visibilityChanged = visibilityChanged;
  dom.narrowShown = false;

  Object.assign(tkDom, {
    createWindow: function (caption, clientWidth, clientHeight, narrowWidth, narrowHeight) {
      this.destroyWindow();
      dom.closed = false;
      drawnRatio = devicePixelsPerPixel();
      clientSizes = {
        normal: { width: clientWidth, height: clientHeight },
        narrow: narrowWidth > 0 && narrowHeight > 0 ? { width: narrowWidth, height: narrowHeight } : null,
      };
      const desktop = document.getElementById('desktop') || document.body;
      dom.frame = document.createElement('div');
      dom.frame.className = 'tk-window';
      dom.frame.setAttribute('role', 'dialog');
      dom.frame.style.display = 'none';
      dom.frame.style.width = clientWidth + FRAME.left + FRAME.right + 'px';
      dom.frame.style.height = clientHeight + FRAME.top + FRAME.bottom + 'px';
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
      closeBox.addEventListener('click', function () {
        dom.deliver(Input.CloseRequested, WINDOW, Phase.AfterControl, null);
      });
      bar.appendChild(closeBox);
      dom.frame.appendChild(bar);
      dom.client = document.createElement('div');
      dom.client.className = 'tk-client';
      dom.client.style.width = clientWidth + 'px';
      dom.client.style.height = clientHeight + 'px';
      // Clicks on the free client area are the window's own.
      dom.listenMouse(dom.client, WINDOW);
      dom.frame.appendChild(dom.client);
      dom.listenDrops(dom.frame);
      desktop.appendChild(dom.frame);
      this.setCaption(caption);
    },

    // Centred across the page, a little below its top, and fitted to it.
    showCentred: function (outerWidth, outerHeight) {
      outer = { width: outerWidth, height: outerHeight };
      narrowOuter = clientSizes.narrow ? {
        width: clientSizes.narrow.width + FRAME.left + FRAME.right,
        height: clientSizes.narrow.height + FRAME.top + FRAME.bottom,
      } : null;
      fit();
      setVisible(true);
      // Measured as laid out, once shown.
      leastScale = narrowLeast = 0.1;
      measureLeast();
      fit();
      // What the browser lays out only once shown (a grid's scrolling).
      for (const control of dom.controls) {
        if (control && control.shown && control.element.style.display !== 'none') control.shown();
      }
      // The page may have shown the window as it stands at the start
      // before the program had loaded (an inert copy, built with the site):
      // the program's own takes its place in the same frame.
      for (const early of document.querySelectorAll('.tk-early')) early.remove();
      if (dom.focusRecorded === WINDOW) return;
      // A page that does not have the focus itself moves the focus without
      // telling the element: the element's focus-in is delivered all the same.
      const control = dom.controls[dom.focusRecorded];
      control.focusSeen = false;
      this.focusElement(dom.focusRecorded).focus();
      if (!control.focusSeen) dom.deliver(Input.FocusIn, dom.focusRecorded, Phase.AfterControl, null);
    },

    hideWindow: function () {
      dom.closed = true;
      setVisible(false);
    },

    destroyWindow: function () {
      for (const control of dom.controls) {
        if (control && control.timer) clearInterval(control.timer);
        if (control && control.frame) cancelAnimationFrame(control.frame);
      }
      dom.controls = [];
      dom.held = null;
      dom.focusRecorded = WINDOW;
      outer = narrowOuter = placedAt = null;
      dom.narrowShown = false;
      leastScale = narrowLeast = 0.1;
      leastStale = { normal: false, narrow: false };
      dom.scale = 1;
      drawnRatio = 1;
      if (dom.frame) dom.frame.remove();
      dom.frame = dom.client = titleText = null;
      if (dom.closed) {
        const ended = document.getElementById('ended');
        if (ended) ended.hidden = false;
      }
    },

    post: function () {
      setTimeout(function () { Module.tkRunPosted(); }, 0);
    },

    setCaption: function (caption) {
      titleText.textContent = caption;
      dom.frame.setAttribute('aria-label', caption);
      document.title = caption;
    },

    clientHeight: function () {
      return parseInt(dom.client.style.height, 10);
    },

    // The top-left corner stays where it is. The height is the shown
    // arrangement's.
    setClientHeight: function (height) {
      (dom.narrowShown ? clientSizes.narrow : clientSizes.normal).height = height;
      dom.client.style.height = height + 'px';
      dom.frame.style.height = height + FRAME.top + FRAME.bottom + 'px';
      // A reach grown into the part of the client area that went would be
      // cut off by its edge.
      if (placedAt && dom.frame.style.display !== 'none') tkPlace.grow(dom.frame, placedAt.scale, placedAt.top);
    },

    setVisualStyle: function (style) {
      const face = FACES[style] || FACES[0];
      document.documentElement.style.setProperty('--tk-face', face);
      document.documentElement.style.setProperty('--tk-face-shade', shadeOf(face));
    },

    // For tests: the window's scale on the page, and whether it shows its
    // narrow arrangement.
    scale: function () {
      return dom.scale;
    },

    narrow: function () {
      return dom.narrowShown;
    },

    // For the site's build (scripts/early-window.mjs), which writes the
    // window as it stands at the start in both arrangements: the controls
    // at their places in the one asked for.
    arrange: function (narrow) {
      arrange(narrow);
    },
  });
})(tkDomShared, tkDom);
