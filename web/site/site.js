// The site's side of every page, loaded ahead of a program: the window the
// page carries is placed while the program loads, the program's files come
// from the same build as the page, a program that cannot be loaded says so,
// and the service worker keeps the site for use offline. A program's page
// loads the window's placement (place.js, from toolkit/web/) ahead of this
// file.
(function () {
  'use strict';

  // The build the page belongs to, as the page asked for this script.
  const version = new URL(document.currentScript.src).search;
  // How long browsers hide text whose font is still on its way
  // (font-display: block) before they draw it in another face.
  const FONT_PATIENCE_MS = 3000;
  // How long after the fonts came the page waits to hear that their paint
  // was shown.
  const SHOWN_PATIENCE_MS = 500;

  function showFailure() {
    const failed = document.getElementById('failed');
    if (failed && !document.querySelector('.tk-window')) {
      for (const early of document.querySelectorAll('.tk-early')) early.remove();
      failed.hidden = false;
    }
  }

  // The page carries the program's window as it stands at the start,
  // built with the site, so that it shows while the program loads: inert,
  // and placed here where the program will place its own, which then takes
  // its place.
  const early = document.querySelector('.tk-early');
  if (early) {
    // The page's room is measured before the window is in the page; the
    // window is then laid out, for its controls to be measured, and placed
    // before anything is drawn.
    // A window with a narrow arrangement is measured in both, and shows the
    // one the program will choose.
    const roomWidth = document.documentElement.clientWidth, roomHeight = window.innerHeight;
    // Laid out from the first in the face it will be drawn in, as far as
    // the room tells before anything is measured (the outlines, unless the
    // window fits where the bitmaps come out crisp): laying it out fetches
    // that face's fonts, and measuring it in the other would fetch that
    // one's too. The controls' places do not follow their text.
    const guess = tkPlace.arrange(roomWidth, roomHeight,
      { width: Number(early.dataset.outerWidth), height: Number(early.dataset.outerHeight), least: 0 },
      early.dataset.narrowWidth ? { width: Number(early.dataset.narrowWidth), height: Number(early.dataset.narrowHeight), least: 0 } : null);
    early.classList.toggle('tk-outline-text', !tkPlace.bitmapsCrisp((window.devicePixelRatio || 1) * guess.placed.scale));
    early.classList.add('tk-placed');
    // Each least scale is measured only where the fit asks for it
    // (tkPlace.arrange), in its own arrangement, once.
    const measuredLeast = function (narrowOne) {
      let least = null;
      return function () {
        if (least === null) {
          const shown = early.classList.contains('tk-narrow');
          early.classList.toggle('tk-narrow', narrowOne);
          least = tkPlace.leastScale(early, narrowOne);
          early.classList.toggle('tk-narrow', shown);
        }
        return least;
      };
    };
    const normal = {
      width: Number(early.dataset.outerWidth), height: Number(early.dataset.outerHeight),
      least: measuredLeast(false),
    };
    let narrow = null;
    if (early.dataset.narrowWidth) {
      narrow = {
        width: Number(early.dataset.narrowWidth), height: Number(early.dataset.narrowHeight),
        least: measuredLeast(true),
      };
    }
    // Placed, each small control's reach grows round its face (tkPlace.apply)
    // as it will round the program's own.
    const place = function (width) {
      tkPlace.ungrow(early);
      const chosen = tkPlace.arrange(width, roomHeight, normal, narrow);
      early.classList.toggle('tk-narrow', chosen.narrow);
      tkPlace.apply(early, chosen.placed);
    };
    place(roomWidth);
    // A window taller than the page gives it a scroll bar, where the engine
    // draws one beside the page: placed again in the room that leaves, as
    // the program will place its own with the early window still there.
    if (document.documentElement.clientWidth !== roomWidth) place(document.documentElement.clientWidth);
  }

  // The program's WebAssembly is fetched by the program's script: ask for
  // the build's own, so that a page never pairs one build's script with
  // another's module.
  const module = window.Module = window.Module || {};
  module.locateFile = function (file, prefix) { return prefix + file + version; };

  // The program's script and WebAssembly are fetched once the window the
  // page carries is painted with its fonts, not beside them: on a slow
  // network they would share it with the fonts that the painting waits
  // for, and the window would show later for them. The module is fetched
  // and compiled from here, while the program's script is on its way.
  // `arrived` settles once both have come (or failed to).
  const program = document.currentScript.dataset.program;
  const arrived = !program ? Promise.resolve() : new Promise(function (settled) {
    afterEarlyPaint(function () {
      let compiled = Promise.resolve();
      if (window.WebAssembly) {
        const url = program + '.wasm' + version;
        const fetched = function () { return fetch(url, { credentials: 'same-origin' }); };
        compiled = (WebAssembly.compileStreaming
          ? WebAssembly.compileStreaming(fetched()).catch(function () {
            // A server that sends the module under another type: compiled
            // from its bytes instead.
            return fetched().then(function (response) { return response.arrayBuffer(); }).then(WebAssembly.compile);
          })
          : fetched().then(function (response) { return response.arrayBuffer(); }).then(WebAssembly.compile));
        compiled.catch(function () {});  // reported when the program asks for it
        module.instantiateWasm = function (imports, receive) {
          compiled.then(function (compiledModule) { return WebAssembly.instantiate(compiledModule, imports); })
            .then(function (instance) { receive(instance); }, showFailure);
          return {};
        };
      }
      const script = document.createElement('script');
      const loaded = new Promise(function (done) { script.onload = script.onerror = done; });
      script.src = program + '.js' + version;
      document.body.appendChild(script);
      Promise.all([compiled.catch(function () {}), loaded]).then(function () { settled(); });
    });
  });
  // Whatever stops the program before its window shows (a script or its
  // WebAssembly that could not be fetched, a start that aborted) leaves a
  // message instead of an empty page.
  module.onAbort = showFailure;
  window.addEventListener('error', showFailure, true);
  window.addEventListener('unhandledrejection', showFailure);

  // Once the window the page carries is on the screen with its fonts: the
  // fonts in (or the time browsers hide text for a font on its way past),
  // then the paint they bring shown. Chromium reports when text it paints
  // is shown (largest-contentful-paint), and a window's text is its
  // largest content: a report of text shown after the last font came;
  // other engines two frames on. A program started before that report
  // would keep the page's thread from taking it, and the program's own
  // window, not this one, would count as the largest paint.
  function afterEarlyPaint(run) {
    let started = false;
    const start = function () {
      if (started) return;
      started = true;
      run();
    };
    const shown = function () {
      const fontsIn = Math.max(0, ...performance.getEntriesByType('resource')
        .filter(function (entry) { return /\.woff2$/.test(new URL(entry.name).pathname); })
        .map(function (entry) { return entry.responseEnd; }));
      const entryTypes = (window.PerformanceObserver && PerformanceObserver.supportedEntryTypes) || [];
      if (entryTypes.includes('largest-contentful-paint')) {
        new PerformanceObserver(function (list, observer) {
          // Text (no picture's address) shown after the last font came.
          if (!list.getEntries().some(function (entry) { return !entry.url && entry.startTime >= fontsIn; })) return;
          observer.disconnect();
          start();
        }).observe({ type: 'largest-contentful-paint', buffered: true });
        // A window whose text is no larger than what was shown before.
        setTimeout(start, SHOWN_PATIENCE_MS);
      } else {
        requestAnimationFrame(function () { requestAnimationFrame(function () { setTimeout(start, 0); }); });
      }
    };
    if (document.fonts && document.fonts.ready) document.fonts.ready.then(shown);
    else shown();
    setTimeout(start, FONT_PATIENCE_MS);
  }

  // The worker fetches and hashes the whole site: only once the page has
  // painted its content, a program's page has its program's files, and the
  // browser is idle, so that a first visit shows its window and starts its
  // program no later for it. A page that never paints (no paint timing in
  // this browser) registers a few seconds after it has loaded.
  function afterFirstPaint(run) {
    let started = false;
    const start = function () {
      if (started) return;
      started = true;
      if (window.requestIdleCallback) window.requestIdleCallback(run, { timeout: 2000 });
      else setTimeout(run, 0);
    };
    const entryTypes = (window.PerformanceObserver && PerformanceObserver.supportedEntryTypes) || [];
    if (entryTypes.includes('paint')) {
      new PerformanceObserver(function (list, observer) {
        if (list.getEntriesByName('first-contentful-paint').length === 0) return;
        observer.disconnect();
        start();
      }).observe({ type: 'paint', buffered: true });
    }
    window.addEventListener('load', function () { setTimeout(start, 3000); });
  }

  if ('serviceWorker' in navigator) {
    afterFirstPaint(function () {
      arrived.then(function () {
        return navigator.serviceWorker.register('sw.js');
      }).catch(function () {
        // Without a worker the site still works online: nothing to tell.
      });
    });
  }
})();
