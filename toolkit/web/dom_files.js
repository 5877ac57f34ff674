// Files, drops and pastes: a file chosen in the dialog or dropped on the
// window, and text pasted where no field takes it, each the window's.

(function (dom, tkDom) {
  'use strict';

  // Not destructured: the optimiser of Debian's Emscripten drops a
  // destructuring declaration, taking the names it makes for unused.
  const MAX_FILE_BYTES = dom.MAX_FILE_BYTES, utf8Encoder = dom.utf8Encoder;

  let fileInput = null;      // the hidden input that opens the file dialog
  let fileDialogOpen = false;

  // A file dragged from elsewhere, as against text or a picture of the page.
  function carriesFiles(event) {
    return !!event.dataTransfer && Array.prototype.indexOf.call(event.dataTransfer.types, 'Files') >= 0;
  }

  // The kept files: in the browser's local storage for the site, one entry
  // for each program's page, a list newest first of [name, bytes], the bytes
  // one character each (local storage keeps only text). Read afresh at each
  // use, so that two tabs of a program keep one list. Storage that the
  // browser refuses (private windows, a full quota) keeps nothing.
  const keptKey = 'tk-kept-files:' + (location.pathname.split('/').pop().replace(/\.html$/, '') || 'index');

  function keptList() {
    try {
      const list = JSON.parse(localStorage.getItem(keptKey) || '[]');
      return Array.isArray(list) ? list.filter(function (entry) {
        return Array.isArray(entry) && typeof entry[0] === 'string' && typeof entry[1] === 'string';
      }) : [];
    } catch (error) {
      return [];
    }
  }

  function storeKept(list) {
    try {
      localStorage.setItem(keptKey, JSON.stringify(list));
      return true;
    } catch (error) {
      return false;
    }
  }

  function bytesAsText(bytes) {
    let text = '';
    for (let at = 0; at < bytes.length; at += 8192) {
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
    }
    return text;
  }

  // At the front, in place of the one of its name. The browser's storage
  // holds the only copy of a learner's file: none is ever dropped to make
  // room (a file that does not fit is not kept), nor for their number.
  function keep(name, bytes) {
    const list = keptList().filter(function (entry) { return entry[0] !== name; });
    list.unshift([name, bytesAsText(bytes)]);
    return storeKept(list);
  }

  // Each file's first MAX_FILE_BYTES + 1 bytes only: a huge file is never
  // read whole. Several arrive one by one in the order given, each once the
  // one before it has: a small file read sooner must not overtake a big
  // one. A file that cannot be read arrives as nothing, as a cancelled
  // dialog does, and the rest still come.
  let received = Promise.resolve();
  function receiveFiles(files) {
    for (const file of Array.from(files || [])) {
      const read = file.slice(0, MAX_FILE_BYTES + 1).arrayBuffer();
      received = received.then(function () { return read; }).then(function (contents) {
        if (!dom.frame || dom.closed) return;
        const bytes = new Uint8Array(contents);
        if (bytes.length <= MAX_FILE_BYTES) keep(file.name, bytes);
        Module.tkDeliverFile(file.name, bytes);
      }, function () {}).catch(function (error) {
        // The page hears of it as of any other error, and the files after
        // it still come.
        setTimeout(function () { throw error; }, 0);
      });
    }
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
      receiveFiles(event.dataTransfer.files);
    }, true);
  }

  // The element that has the focus, inside a control's shadow root too (a
  // code box's editor lives in one).
  function focusedElement() {
    let at = document.activeElement;
    while (at && at.shadowRoot && at.shadowRoot.activeElement) at = at.shadowRoot.activeElement;
    return at;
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
    fileInput.multiple = true;
    fileInput.className = 'tk-file';
    fileInput.hidden = true;
    fileInput.tabIndex = -1;
    fileInput.addEventListener('change', function () {
      fileDialogOpen = false;
      const files = Array.from(fileInput.files || []);
      fileInput.value = '';
      receiveFiles(files);
    });
    fileInput.addEventListener('cancel', function () { fileDialogOpen = false; });
    document.body.appendChild(fileInput);
    return fileInput;
  }

  // A file dropped beside the window opens no page in its place. Ctrl+V or
  // the browser's paste outside a box the user can type into is the
  // window's paste.
  function listenToPageFiles() {
    const refuse = function (event) {
      if (!carriesFiles(event) || (dom.frame && dom.frame.contains(event.target))) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'none';
    };
    document.addEventListener('dragover', refuse);
    document.addEventListener('drop', refuse);
    // Whose paste it is goes by the focus, and is settled before any box
    // sees the paste: Firefox aims a paste at the editable text that holds
    // the page's selection (a code box's editor left with its caret) even
    // while the focus is on a slider or a button, and that editor would
    // take it. A paste that does not bubble is a script's, sent to its
    // element alone (a page checker's probe of whether fields take pastes):
    // it is that element's, as the window never hears it from there.
    document.addEventListener('paste', function (event) {
      if (!dom.frame || dom.closed || !event.bubbles || writable(focusedElement())) return;
      event.preventDefault();
      event.stopPropagation();
      Module.tkDeliverPaste(utf8Encoder.encode(event.clipboardData ? event.clipboardData.getData('text/plain') : ''));
    }, true);
  }

  dom.listenDrops = listenDrops;
  dom.listenToPageFiles = listenToPageFiles;

  Object.assign(tkDom, {
    // Called while the user's click is being handled, which alone lets a
    // page open the dialog. Browsers give the dialog a title of their own.
    chooseFile: function (title, patterns) {
      const input = theFileInput();
      input.accept = acceptOf(patterns);
      fileDialogOpen = true;
      input.click();
    },

    // Kept in the storage, or, asked, a download: a link to the bytes,
    // clicked while the user's own click is being handled. The bytes are
    // copied first: the view is of the program's memory, which may move.
    saveFile: function (name, bytes, ask) {
      let saved = false;
      if (!ask) {
        saved = keep(name, bytes);
        setTimeout(function () {
          if (dom.frame && !dom.closed) Module.tkDeliverSaved(name, saved, true);
        }, 0);
        return;
      }
      try {
        const url = URL.createObjectURL(new Blob([bytes.slice()], { type: 'application/octet-stream' }));
        const link = document.createElement('a');
        link.href = url;
        link.download = name;
        link.style.display = 'none';
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
        saved = true;
      } catch (error) {
        saved = false;
      }
      setTimeout(function () {
        if (dom.frame && !dom.closed) Module.tkDeliverSaved(name, saved, false);
      }, 0);
    },

    keptFiles: function () {
      return keptList().map(function (entry) { return entry[0]; });
    },

    // Delivered as a file chosen again, after the handler that asked, as
    // a chosen file comes; it moves to the front.
    openKeptFile: function (name) {
      const entry = keptList().find(function (kept) { return kept[0] === name; });
      if (!entry) return false;
      const bytes = new Uint8Array(entry[1].length);
      for (let at = 0; at < bytes.length; ++at) bytes[at] = entry[1].charCodeAt(at) & 0xff;
      keep(name, bytes);
      received = received.then(function () {
        if (dom.frame && !dom.closed) Module.tkDeliverFile(name, bytes);
      }).catch(function (error) {
        setTimeout(function () { throw error; }, 0);
      });
      return true;
    },

    forgetKeptFile: function (name) {
      storeKept(keptList().filter(function (entry) { return entry[0] !== name; }));
    },

    // For tests: whether the file dialog was opened and not yet answered.
    fileDialogOpen: function () {
      return fileDialogOpen;
    },
  });
})(tkDomShared, tkDom);
