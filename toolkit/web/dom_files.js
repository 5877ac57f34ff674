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

  // The file's first MAX_FILE_BYTES + 1 bytes only: a huge file is never
  // read whole. A file that cannot be read arrives as nothing, as a
  // cancelled dialog does.
  function receiveFile(file) {
    if (!file) return;
    file.slice(0, MAX_FILE_BYTES + 1).arrayBuffer().then(function (contents) {
      if (!dom.frame || dom.closed) return;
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
    document.addEventListener('paste', function (event) {
      if (!dom.frame || dom.closed || writable(event.target)) return;
      event.preventDefault();
      Module.tkDeliverPaste(utf8Encoder.encode(event.clipboardData ? event.clipboardData.getData('text/plain') : ''));
    });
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

    // For tests: whether the file dialog was opened and not yet answered.
    fileDialogOpen: function () {
      return fileDialogOpen;
    },
  });
})(tkDomShared, tkDom);
