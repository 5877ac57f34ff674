// The site's side of every page, loaded ahead of a program: the window the
// page carries is placed while the program loads, the program's files come
// from the same build as the page, a program that cannot be loaded says so,
// and the service worker keeps the site for use offline. The build puts the
// window's placement (toolkit/web/place.js) ahead of this file.
(function () {
  'use strict';

  // The build the page belongs to, as the page asked for this script.
  const version = new URL(document.currentScript.src).search;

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
    early.classList.add('tk-placed');
    const normal = {
      width: Number(early.dataset.outerWidth), height: Number(early.dataset.outerHeight),
      least: tkPlace.leastScale(early),
    };
    let narrow = null;
    if (early.dataset.narrowWidth) {
      early.classList.add('tk-narrow');
      narrow = {
        width: Number(early.dataset.narrowWidth), height: Number(early.dataset.narrowHeight),
        least: tkPlace.leastScale(early, true),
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

  // The module is fetched and compiled from here, while the program's
  // script is still on its way, instead of once that script has run.
  const program = document.currentScript.dataset.program;
  if (program && window.WebAssembly) {
    const url = program + '.wasm' + version;
    const fetched = function () { return fetch(url, { credentials: 'same-origin' }); };
    const compiled = (WebAssembly.compileStreaming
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
  // Whatever stops the program before its window shows (a script or its
  // WebAssembly that could not be fetched, a start that aborted) leaves a
  // message instead of an empty page.
  module.onAbort = showFailure;
  window.addEventListener('error', showFailure, true);
  window.addEventListener('unhandledrejection', showFailure);

  // The worker fetches and hashes the whole site: only once the page has
  // painted its content and the browser is idle, so that a first visit
  // shows its window no later for it. A page that never paints (no paint
  // timing in this browser) registers a few seconds after it has loaded.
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
      navigator.serviceWorker.register('sw.js').catch(function () {
        // Without a worker the site still works online: nothing to tell.
      });
    });
  }
})();
