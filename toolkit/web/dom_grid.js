// Grids and tab bars.
//
// A grid is an ARIA grid of one-line cells under column captions that
// scrolls through as many rows as the program says it has: only the rows in
// view (and the one a scroll half shows) are elements, reused as the view
// moves, inside a box the browser scrolls natively (wheel, scroll bar,
// finger) over a spacer as tall as all the rows, so that 4096 rows cost no
// more than five; the captions' row stays at its top. The program writes a
// cell: a row in view changes that one element, any other row only the
// stored text. The scrolled box is the grid itself and its one tab stop, its
// current cell named by aria-activedescendant, so that the focus never sits
// on an element the scrolling reuses.
//
// What the user does comes back as the core's input: the top row after the
// user's own scrolling (Scrolled), the current cell the keys or a click move
// (CurrentCell), a cell chosen (Clicked, x its column, y its row), an edit
// ended (CellEdited). The program's own writes come back as nothing.
//
// A tab bar is an ARIA tab list: the user's choice of a tab comes back as
// Clicked with x the page; the core shows and hides the pages' controls.

(function (dom, tkDom) {
  'use strict';

  // Not destructured: the optimiser of Debian's Emscripten drops a
  // destructuring declaration, taking the names it makes for unused.
  const Input = dom.Input, Phase = dom.Phase, Verdict = dom.Verdict, Alignment = dom.Alignment;
  const CellMark = dom.CellMark;

  // The toolkit's key codes (toolkit.h), which the browsers report as they are.
  const ENTER = 13, ESC = 27, SPACE = 32, PAGE_UP = 33, PAGE_DOWN = 34, END = 35, HOME = 36;
  const LEFT = 37, UP = 38, RIGHT = 39, DOWN = 40, F2 = 113;

  // A cell's classes for its marks: red text for a change, and one ground,
  // the first of current, flagged and shaded (the style sheet holds the
  // colours, the Qt backend's: toolkit/qt/grid.h).
  const MARK_CLASSES = [];
  for (let marks = 0; marks < 16; ++marks) {
    let classes = (marks & CellMark.Changed) ? ' tk-changed' : '';
    if (marks & CellMark.Current) classes += ' tk-current';
    else if (marks & CellMark.Flagged) classes += ' tk-flagged';
    else if (marks & CellMark.Shaded) classes += ' tk-shaded';
    MARK_CLASSES.push(classes);
  }

  // The row at a scroll offset: engines keep offsets at device pixels, a
  // fraction of a window pixel off a row's top.
  function rowAt(grid, offset) {
    return Math.floor((offset + 0.5) / grid.rowHeight);
  }

  function lastTop(grid) {
    return Math.max(grid.rows - grid.inView, 0);
  }

  function clampTop(grid, row) {
    return Math.min(Math.max(row, 0), lastTop(grid));
  }

  // One cell element shows one stored cell: only what differs is written.
  function show(grid, element, column, cell) {
    const text = cell ? cell.text : '';
    const marks = cell ? cell.marks & 15 : 0;
    const description = cell ? cell.description : '';
    if (element.tkText !== text) {
      element.tkText = text;
      // The cell's one text node, kept: a new value is no new node.
      element.firstChild.nodeValue = text;
    }
    if (element.tkMarks !== marks) {
      element.tkMarks = marks;
      element.className = grid.cellClasses[column] + MARK_CLASSES[marks];
    }
    if (element.tkDescription !== description) {
      element.tkDescription = description;
      // Without one, a screen reader says the cell's text.
      if (description !== '') element.setAttribute('aria-label', description);
      else element.removeAttribute('aria-label');
    }
  }

  function fill(grid, slot, row) {
    slot.row = row;
    slot.element.style.top = row * grid.rowHeight + 'px';
    slot.element.setAttribute('aria-rowindex', String(row + 2));
    const cells = grid.store[row];
    for (let column = 0; column < slot.cells.length; ++column) {
      show(grid, slot.cells[column], column, cells ? cells[column] : null);
    }
  }

  // The rows from the top row on, row r always in slot r % slots, so that a
  // write finds its element at once and a scroll of one row fills one slot:
  // the whole rows in view, and while a scroll stands between two rows the
  // one it half shows.
  function render(grid) {
    const count = grid.slots.length;
    const end = Math.min(grid.rows, grid.top + grid.inView + (grid.partial ? 1 : 0));
    for (let at = 0; at < count; ++at) {
      const slot = grid.slots[at];
      const row = grid.top + (at - (grid.top % count) + count) % count;
      if (row >= end) {
        if (slot.row !== -1) {
          slot.row = -1;
          slot.element.style.display = 'none';
        }
        continue;
      }
      if (slot.row === row) continue;
      if (slot.row === -1) slot.element.style.display = '';
      fill(grid, slot, row);
    }
    showCurrent(grid);
  }

  function slotOf(grid, row) {
    if (row < 0) return null;
    const slot = grid.slots[row % grid.slots.length];
    return slot.row === row ? slot : null;
  }

  // The keyboard's cursor on the current cell, and the cell a screen reader
  // is told of; none while the current cell is not among the elements.
  function showCurrent(grid) {
    const row = grid.current.row, column = grid.current.column;
    if (row < 0) {
      grid.cursorAt = '';
      grid.cursor.style.display = 'none';
      grid.active = '';
      grid.view.removeAttribute('aria-activedescendant');
      return;
    }
    if (grid.cursorAt !== row + ',' + column) {
      grid.cursorAt = row + ',' + column;
      grid.cursor.style.display = '';
      grid.cursor.style.top = row * grid.rowHeight + 'px';
      grid.cursor.style.left = grid.lefts[column] + 'px';
      grid.cursor.style.width = grid.columns[column].width + 'px';
    }
    // Told again only when it changes: a screen reader speaks the cell each
    // time it is told.
    const slot = slotOf(grid, row);
    const active = slot ? slot.cells[column].id : '';
    if (active === grid.active) return;
    grid.active = active;
    if (active !== '') grid.view.setAttribute('aria-activedescendant', active);
    else grid.view.removeAttribute('aria-activedescendant');
  }

  // The view scrolled to the top row the grid holds, where the browser lays
  // it out (not while the window or its page is hidden: shown() then).
  function scrollToTop(grid) {
    const offset = grid.top * grid.rowHeight;
    grid.partial = false;
    if (Math.abs(grid.view.scrollTop - offset) >= 0.5) grid.view.scrollTop = offset;
  }

  // The user's own scrolling: the new top row, once for each change.
  function scrolledByUser(grid, top) {
    top = clampTop(grid, top);
    if (top === grid.top) return;
    grid.top = top;
    render(grid);
    dom.deliver(Input.Scrolled, grid.id, Phase.AfterControl, null, 0, top);
  }

  // A current cell the user moves comes into view, as far as it must; the
  // move first, then the scrolling it caused, each as the user's.
  function moveCurrent(grid, row, column) {
    if (grid.rows === 0 || grid.columns.length === 0) return;
    row = Math.min(Math.max(row, 0), grid.rows - 1);
    column = Math.min(Math.max(column, 0), grid.columns.length - 1);
    if (row !== grid.current.row || column !== grid.current.column) {
      grid.current = { row: row, column: column };
      showCurrent(grid);
      dom.deliver(Input.CurrentCell, grid.id, Phase.AfterControl, null, column, row);
    }
    bringIntoView(grid, row);
  }

  function bringIntoView(grid, row) {
    let top = grid.top;
    if (row < top) top = row;
    else if (row >= top + grid.inView) top = row - grid.inView + 1;
    if (top === grid.top && !grid.partial) return;
    settleAt(grid, top);
  }

  // The view put at a top row by the page itself, for the user: the user's
  // scrolling, delivered as such.
  function settleAt(grid, top) {
    top = clampTop(grid, top);
    const changed = top !== grid.top;
    grid.top = top;
    scrollToTop(grid);
    render(grid);
    if (changed) dom.deliver(Input.Scrolled, grid.id, Phase.AfterControl, null, 0, top);
  }

  function editable(grid, row, column) {
    return grid.editable && row >= 0 && row < grid.rows && column >= 0 && column < grid.columns.length &&
      grid.columns[column].editable && !grid.columns[column].rowHeader;
  }

  // ------------------------------------------------------------ the edit

  // An input over the current cell, in the scrolled content so that it
  // moves with its row. What the user types stays as typed while the
  // program rewrites the cell beneath.
  function openEdit(grid, text, selectAll) {
    const row = grid.current.row, column = grid.current.column;
    if (grid.edit || !editable(grid, row, column)) return false;
    bringIntoView(grid, row);
    const input = document.createElement('input');
    input.type = 'text';
    input.className = 'tk-grid-edit';
    input.spellcheck = false;
    input.autocomplete = 'off';
    input.setAttribute('autocorrect', 'off');
    input.setAttribute('autocapitalize', 'off');
    input.setAttribute('aria-label', grid.columns[column].caption || grid.name);
    input.style.top = row * grid.rowHeight + 'px';
    input.style.left = grid.lefts[column] + 'px';
    input.style.width = grid.columns[column].width + 'px';
    input.style.height = grid.rowHeight + 'px';
    if (grid.columns[column].alignment === Alignment.Centre) input.style.textAlign = 'center';
    input.value = text;
    const edit = { row: row, column: column, input: input, closing: false };
    grid.edit = edit;
    listenEdit(grid, edit);
    grid.body.appendChild(input);
    input.focus({ preventScroll: true });
    if (selectAll) input.select();
    else input.setSelectionRange(text.length, text.length);
    return true;
  }

  // The edit's input goes; the focus, where it was in the input, stays with
  // the grid (no focus change for the program: the grid held it all along).
  function closeEdit(grid) {
    const edit = grid.edit;
    if (!edit) return null;
    grid.edit = null;
    edit.closing = true;
    if (document.activeElement === edit.input) grid.view.focus({ preventScroll: true });
    edit.input.remove();
    return edit;
  }

  // Enter or leaving the cell: the text typed goes to the program, which
  // writes the cell itself; until it does, the cell shows what it wrote last.
  function commitEdit(grid) {
    const edit = closeEdit(grid);
    if (edit) Module.tkDeliverCellEdit(grid.id, edit.column, edit.row, edit.input.value);
  }

  // The edit's keys are its own: none reaches the grid (it would move the
  // cursor) or the window (Esc drops the edit and closes nothing). The key
  // that opened the edit was the grid's, and so is its release.
  function listenEdit(grid, edit) {
    const input = edit.input;
    input.addEventListener('keydown', function (event) {
      event.stopPropagation();
      if (event.isComposing) return;
      grid.editKeys.add(event.keyCode);
      if (event.keyCode === ENTER) {
        event.preventDefault();
        commitEdit(grid);
      } else if (event.keyCode === ESC) {
        event.preventDefault();
        closeEdit(grid);
      }
    });
    input.addEventListener('keyup', function (event) {
      event.stopPropagation();
      if (event.isComposing || grid.editKeys.delete(event.keyCode)) return;
      dom.deliver(Input.KeyUp, grid.id, Phase.AfterControl, event);
    });
    // The page itself losing the focus (another window, another tab) is no
    // leaving of the cell: the edit goes on when it comes back. A window
    // closed during the edit takes the edit with it: the focus its input
    // loses as it goes ends nothing.
    input.addEventListener('blur', function () {
      if (edit.closing || grid.edit !== edit || !document.hasFocus() || !input.isConnected || dom.closed) return;
      commitEdit(grid);
    });
    // Presses in the edit place its caret; they are no clicks on the grid.
    for (const type of ['pointerdown', 'mousedown', 'mouseup', 'click', 'dblclick', 'contextmenu']) {
      input.addEventListener(type, function (event) { event.stopPropagation(); });
    }
  }

  // ------------------------------------------------------------ input

  function listenGridKeys(grid) {
    const element = grid.view;
    element.addEventListener('keydown', function (event) {
      event.stopPropagation();
      if (event.isComposing || event.target !== element) return;
      if (dom.deliver(Input.KeyDown, grid.id, Phase.BeforeControl, event) === Verdict.Cancel) {
        event.preventDefault();
        return;
      }
      const modified = event.ctrlKey || event.altKey || event.metaKey;
      const row = grid.current.row, column = grid.current.column;
      // With no current cell, any move starts at the top row's first cell.
      const moving = function (toRow, toColumn) {
        event.preventDefault();
        if (row < 0) moveCurrent(grid, grid.top, 0);
        else moveCurrent(grid, toRow, toColumn);
      };
      switch (event.keyCode) {
        case UP: moving(row - 1, column); return;
        case DOWN: moving(row + 1, column); return;
        case LEFT: moving(row, column - 1); return;
        case RIGHT: moving(row, column + 1); return;
        case PAGE_UP: moving(row - grid.inView, column); return;
        case PAGE_DOWN: moving(row + grid.inView, column); return;
        case HOME: moving(0, column); return;
        case END: moving(grid.rows - 1, column); return;
        case ENTER:
        case SPACE:
          if (modified || event.shiftKey) return;
          event.preventDefault();
          if (row >= 0) dom.deliver(Input.Clicked, grid.id, Phase.AfterControl, null, column, row);
          return;
        case F2:
          if (openEdit(grid, cellText(grid, row, column), true)) event.preventDefault();
          return;
        default:
          break;
      }
      // A printable key opens the edit, which it types into, over the old
      // text; an input method's keys (and dead keys) name no character.
      if (!modified && typeof event.key === 'string' && [...event.key].length === 1 && event.key >= ' ' &&
          openEdit(grid, event.key, false)) {
        event.preventDefault();
      }
    });
    element.addEventListener('keyup', function (event) {
      event.stopPropagation();
      // The key that ended an edit was the edit's; the grid hears its
      // release no more than its press.
      if (event.isComposing || grid.editKeys.delete(event.keyCode)) return;
      dom.deliver(Input.KeyUp, grid.id, Phase.AfterControl, event);
    });
  }

  // The focus is the grid's while it or its edit holds it.
  function listenFocusWithin(element, id) {
    element.addEventListener('focusin', function (event) {
      const control = dom.controls[id];
      if (control) control.focusSeen = true;
      if (event.relatedTarget && element.contains(event.relatedTarget)) return;
      dom.deliver(Input.FocusIn, id, Phase.AfterControl, null);
    });
    element.addEventListener('focusout', function (event) {
      if (event.relatedTarget && element.contains(event.relatedTarget)) return;
      dom.deliver(Input.FocusOut, id, Phase.AfterControl, null);
    });
  }

  function cellText(grid, row, column) {
    const cells = row >= 0 ? grid.store[row] : null;
    return cells && cells[column] ? cells[column].text : '';
  }

  // A click or a tap on a cell makes it current and chooses it; a double
  // click opens its edit, and so does a finger's tap on the cell that was
  // already current, so that the phone's keyboard comes up.
  function listenCells(grid) {
    let pointer = 'mouse';
    grid.body.addEventListener('pointerdown', function (event) { pointer = event.pointerType; }, true);
    grid.body.addEventListener('click', function (event) {
      const cell = event.target.closest('.tk-cell');
      if (!cell || event.button !== 0) return;
      const slot = grid.slots[Number(cell.dataset.slot)];
      const row = slot.row, column = Number(cell.dataset.column);
      if (row < 0) return;
      const wasCurrent = grid.current.row === row && grid.current.column === column;
      moveCurrent(grid, row, column);
      dom.deliver(Input.Clicked, grid.id, Phase.AfterControl, null, column, row);
      if (pointer === 'touch' && wasCurrent) openEdit(grid, cellText(grid, row, column), true);
    });
    grid.body.addEventListener('dblclick', function (event) {
      const cell = event.target.closest('.tk-cell');
      if (!cell || event.button !== 0 || pointer === 'touch') return;
      const row = grid.slots[Number(cell.dataset.slot)].row, column = Number(cell.dataset.column);
      if (row === grid.current.row && column === grid.current.column) openEdit(grid, cellText(grid, row, column), true);
    });
  }

  // A scroll the user leaves between two rows settles on the nearer one,
  // as the desktop's view scrolls by whole rows: a row cut off below the
  // view would show what the program has not filled.
  function listenScrolling(grid) {
    let settle = 0;
    const settled = function () {
      clearTimeout(settle);
      settle = 0;
      const offset = grid.view.scrollTop;
      const nearest = clampTop(grid, Math.round(offset / grid.rowHeight));
      if (Math.abs(offset - nearest * grid.rowHeight) < 0.5) return;
      settleAt(grid, nearest);
    };
    grid.view.addEventListener('scroll', function () {
      const offset = grid.view.scrollTop;
      const top = rowAt(grid, offset);
      const partial = Math.abs(offset - top * grid.rowHeight) >= 0.5;
      if (partial !== grid.partial) {
        grid.partial = partial;
        render(grid);
      }
      scrolledByUser(grid, top);
      // Engines without scrollend: once the scrolling has paused.
      if (!('onscrollend' in window)) {
        clearTimeout(settle);
        settle = setTimeout(settled, 200);
      }
    });
    grid.view.addEventListener('scrollend', settled);
  }

  // ------------------------------------------------------------ building

  // The control's box with its one-pixel border holds the grid: the
  // scrolled box, its captions' row kept at its top, then as many whole rows
  // as fit (whatever is left of the height stays below it).
  function createGrid(id, row) {
    const element = document.createElement('div');
    element.className = 'tk-grid';
    dom.place(element, row);
    dom.colours(element, row);
    if (row.backColor === dom.DEFAULT_COLOR) element.style.backgroundColor = '#ffffff';

    const rowHeight = Math.max(row.rowHeight, 1);
    const grid = {
      id: id, name: row.name, element: element, rows: Math.max(row.rows, 0), rowHeight: rowHeight,
      inView: Math.max(row.gridRowsInView, 1), columns: row.columns, lefts: [], cellClasses: [],
      store: [], top: 0, partial: false, current: { row: -1, column: 0 }, editable: false, edit: null,
      editKeys: new Set(), slots: [], cursorAt: '', active: '',
    };
    let left = 0;
    for (const column of row.columns) {
      grid.lefts.push(left);
      left += column.width;
      grid.cellClasses.push('tk-cell' + (column.rowHeader ? ' tk-rowheader' : '') +
        (column.alignment === Alignment.Centre ? ' tk-centre' : ''));
    }
    const rowWidth = left + 'px';
    const line = rowHeight + 'px';

    const view = grid.view = document.createElement('div');
    view.className = 'tk-grid-view';
    view.style.height = (grid.inView + 1) * rowHeight + 'px';
    view.setAttribute('role', 'grid');
    view.setAttribute('aria-colcount', String(row.columns.length));
    view.setAttribute('aria-readonly', 'true');
    view.tabIndex = 0;
    dom.nameByLayout(view, row);
    delete element.dataset.name;
    view.dataset.name = row.name;

    const head = document.createElement('div');
    head.className = 'tk-grid-head';
    head.setAttribute('role', 'row');
    head.setAttribute('aria-rowindex', '1');
    head.style.height = line;
    head.style.width = rowWidth;
    row.columns.forEach(function (column, at) {
      const caption = document.createElement('div');
      caption.className = 'tk-grid-caption' + (column.alignment === Alignment.Centre ? ' tk-centre' : '');
      caption.setAttribute('role', 'columnheader');
      caption.textContent = column.caption;
      caption.style.left = grid.lefts[at] + 'px';
      caption.style.width = column.width + 'px';
      caption.style.height = line;
      caption.style.lineHeight = line;
      head.appendChild(caption);
    });
    view.appendChild(head);

    grid.body = document.createElement('div');
    grid.body.className = 'tk-grid-body';
    grid.body.style.width = rowWidth;
    grid.body.style.height = grid.rows * rowHeight + 'px';
    view.appendChild(grid.body);
    element.appendChild(view);

    for (let at = 0; at <= grid.inView; ++at) {
      const slot = { element: document.createElement('div'), cells: [], row: -1 };
      slot.element.className = 'tk-grid-row';
      slot.element.setAttribute('role', 'row');
      slot.element.style.width = rowWidth;
      slot.element.style.height = line;
      slot.element.style.display = 'none';
      row.columns.forEach(function (column, columnAt) {
        const cell = document.createElement('div');
        cell.className = grid.cellClasses[columnAt];
        cell.id = 'tk-grid-' + id + '-' + at + '-' + columnAt;
        cell.setAttribute('role', column.rowHeader ? 'rowheader' : 'gridcell');
        cell.dataset.slot = String(at);
        cell.dataset.column = String(columnAt);
        cell.style.left = grid.lefts[columnAt] + 'px';
        cell.style.width = column.width + 'px';
        cell.style.height = line;
        cell.style.lineHeight = line;
        cell.appendChild(document.createTextNode(''));
        cell.tkText = '';
        cell.tkMarks = 0;
        cell.tkDescription = '';
        slot.cells.push(cell);
        slot.element.appendChild(cell);
      });
      grid.slots.push(slot);
      grid.body.appendChild(slot.element);
    }
    grid.cursor = document.createElement('div');
    grid.cursor.className = 'tk-grid-cursor';
    grid.cursor.style.height = line;
    grid.body.appendChild(grid.cursor);
    view.setAttribute('aria-rowcount', String(grid.rows + 1));

    listenGridKeys(grid);
    listenFocusWithin(view, id);
    dom.listenMouse(element, id, { capture: false });
    listenCells(grid);
    listenScrolling(grid);
    render(grid);
    return {
      element: element,
      input: view,
      grid: grid,
      // Laid out again (the window shown, its page shown): the view where
      // the grid has it.
      shown: function () { scrollToTop(grid); },
    };
  }

  // ------------------------------------------------------------ tab bars

  function createTabBar(id, row) {
    const bar = document.createElement('div');
    bar.className = 'tk-tabs';
    dom.place(bar, row);
    dom.nameByLayout(bar, row);
    dom.colours(bar, row);
    bar.setAttribute('role', 'tablist');
    const control = { element: bar, input: null, page: 0, tabs: [] };
    const choose = function (page, byUser) {
      if (page < 0 || page >= control.tabs.length || page === control.page) return;
      control.page = page;
      control.tabs.forEach(function (tab, at) {
        tab.setAttribute('aria-selected', at === page ? 'true' : 'false');
        tab.tabIndex = at === page ? 0 : -1;
      });
      control.input = control.tabs[page];
      if (byUser) dom.deliver(Input.Clicked, id, Phase.AfterControl, null, page, 0);
    };
    row.pages.forEach(function (caption, page) {
      const tab = document.createElement('button');
      tab.type = 'button';
      tab.className = 'tk-tab';
      tab.setAttribute('role', 'tab');
      tab.setAttribute('aria-selected', page === 0 ? 'true' : 'false');
      tab.tabIndex = page === 0 ? 0 : -1;
      tab.textContent = caption;
      tab.addEventListener('click', function () { choose(page, true); });
      control.tabs.push(tab);
      bar.appendChild(tab);
    });
    control.input = control.tabs[0] || null;
    if (!control.input) bar.tabIndex = 0;
    // The arrows go from tab to tab and choose it, round from the last to
    // the first; Home and End to the first and the last.
    bar.addEventListener('keydown', function (event) {
      event.stopPropagation();
      if (event.isComposing) return;
      if (dom.deliver(Input.KeyDown, id, Phase.BeforeControl, event) === Verdict.Cancel) {
        event.preventDefault();
        return;
      }
      const count = control.tabs.length;
      if (count === 0 || event.ctrlKey || event.altKey || event.metaKey) return;
      let page = -1;
      if (event.keyCode === LEFT) page = (control.page + count - 1) % count;
      else if (event.keyCode === RIGHT) page = (control.page + 1) % count;
      else if (event.keyCode === HOME) page = 0;
      else if (event.keyCode === END) page = count - 1;
      if (page < 0) return;
      event.preventDefault();
      choose(page, true);
      control.tabs[control.page].focus();
    });
    bar.addEventListener('keyup', function (event) {
      event.stopPropagation();
      if (event.isComposing) return;
      dom.deliver(Input.KeyUp, id, Phase.AfterControl, event);
    });
    listenFocusWithin(bar, id);
    dom.listenMouse(bar, id, { capture: false });
    control.choose = choose;
    return control;
  }

  dom.createGrid = createGrid;
  dom.createTabBar = createTabBar;

  Object.assign(tkDom, {
    setGridRows: function (id, rows) {
      const grid = dom.controls[id].grid;
      rows = Math.max(rows, 0);
      grid.rows = rows;
      if (grid.store.length > rows) grid.store.length = rows;
      grid.body.style.height = rows * grid.rowHeight + 'px';
      grid.view.setAttribute('aria-rowcount', String(rows + 1));
      // The core has kept its top row and current cell within the rows.
      grid.top = clampTop(grid, grid.top);
      if (grid.current.row >= rows) grid.current = { row: rows - 1, column: grid.current.column };
      if (grid.edit && grid.edit.row >= rows) closeEdit(grid);
      // Rows gone and come back are empty: the slots fill again.
      for (const slot of grid.slots) {
        if (slot.row >= rows) {
          slot.row = -1;
          slot.element.style.display = 'none';
        }
      }
      scrollToTop(grid);
      render(grid);
    },

    setGridCell: function (id, row, column, text, marks, description) {
      const grid = dom.controls[id].grid;
      if (row < 0 || row >= grid.rows || column < 0 || column >= grid.columns.length) return;
      let cells = grid.store[row];
      if (!cells) {
        cells = grid.store[row] = new Array(grid.columns.length).fill(null);
      }
      const cell = { text: text, marks: marks, description: description };
      cells[column] = cell;
      const slot = slotOf(grid, row);
      if (slot) show(grid, slot.cells[column], column, cell);
    },

    setGridTop: function (id, row) {
      const grid = dom.controls[id].grid;
      grid.top = clampTop(grid, row);
      scrollToTop(grid);
      render(grid);
    },

    setGridCurrent: function (id, row, column) {
      const grid = dom.controls[id].grid;
      grid.current = { row: row, column: column };
      showCurrent(grid);
    },

    // An edit under way when the grid stops taking typing is dropped.
    setGridEditable: function (id, editable) {
      const grid = dom.controls[id].grid;
      grid.editable = editable;
      grid.view.setAttribute('aria-readonly', editable ? 'false' : 'true');
      if (!editable) closeEdit(grid);
    },

    setTabPage: function (id, page) {
      dom.controls[id].choose(page, false);
    },

    // For tests: the grid's current cell as [row, column], and its edit's
    // input while one is open.
    gridCurrent: function (id) {
      const grid = dom.controls[id].grid;
      return [grid.current.row, grid.current.column];
    },

    gridEdit: function (id) {
      const grid = dom.controls[id].grid;
      return grid.edit ? grid.edit.input : null;
    },
  });
})(tkDomShared, tkDom);
