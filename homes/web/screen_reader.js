// The game's screen for a screen reader and the keyboard (given to the linker as --pre-js): the game
// sends what a sighted player can read now (the popup on top with its texts, tables and buttons in
// reading order, and the machine's status) and what it has to say. Texts and tables become real
// ones, unseen; each button a real button over its picture, and activating one taps the screen at its
// centre, as a finger would.
Module["qvScreenReader"] = (function () {
  var buttons = [];  // [{element, centre}] by the game's index
  var screen = [1, 1];
  var popup = "";    // the popup on top, "" over the machine
  var laidOut = "";  // the structure last laid out, to lay it out again only when it changed
  var openers = [];  // [{under, name}]: the popup beneath and the button that opened the one above

  function layer() { return document.getElementById("qv-buttons"); }

  function made(tag, className, text) {
    var element = document.createElement(tag);
    if (className) element.className = className;
    if (text !== undefined) element.textContent = text;
    return element;
  }

  // Screen pixels to the page's CSS pixels over the canvas.
  function place(element, b) {
    var rect = Module["canvas"].getBoundingClientRect();
    var sx = rect.width / screen[0], sy = rect.height / screen[1];
    element.style.left = rect.left + b.x * sx + "px";
    element.style.top = rect.top + b.y * sy + "px";
    element.style.width = b.width * sx + "px";
    element.style.height = b.height * sy + "px";
  }

  function tap(entry) {
    if (entry.element.getAttribute("aria-disabled") === "true") return;
    Module["_qv_tap_screen"](entry.centre[0], entry.centre[1]);
  }

  function buttonFor(index) {
    if (buttons[index]) return buttons[index];
    var element = made("button");
    element.type = "button";
    var entry = {element: element, centre: [0, 0]};
    element.addEventListener("click", function () { tap(entry); });
    buttons[index] = entry;
    return entry;
  }

  function dropButtons() {
    buttons.forEach(function (e) { e.element.remove(); });
    buttons = [];
  }

  // The machine's credit, win, bet and timers: a list that is always there, read whenever asked.
  function showStatus(lines) {
    var list = document.getElementById("qv-status");
    if (!list) {
      list = made("ul", "qv-unseen");
      list.id = "qv-status";
      list.setAttribute("aria-label", "Machine");
      layer().insertBefore(list, layer().firstChild);
    }
    while (list.children.length > lines.length) list.lastChild.remove();
    lines.forEach(function (line, i) {
      var item = list.children[i] || list.appendChild(made("li"));
      if (item.textContent !== line) item.textContent = line;
    });
  }

  // Rows shorter than the heads (a spin under way, "No spins yet") stretch their last cell.
  function table(item) {
    var t = made("table", "qv-unseen");
    if (item.table) t.appendChild(made("caption", "", item.table));
    var rows = item.rows.slice();
    var columns = rows.reduce(function (n, r) { return Math.max(n, r.length); }, 0);
    var row = function (cells, tag) {
      var tr = made("tr");
      cells.forEach(function (text, i) {
        var cell = tr.appendChild(made(tag, "", text));
        if (tag === "th") cell.scope = "col";
        if (i === cells.length - 1 && cells.length < columns) cell.colSpan = columns - cells.length + 1;
      });
      return tr;
    };
    if (item.head && rows.length) t.appendChild(made("thead")).appendChild(row(rows.shift(), "th"));
    var body = t.appendChild(made("tbody"));
    rows.forEach(function (r) { body.appendChild(row(r, "td")); });
    return t;
  }

  // The popup as a dialog named by its title, or the machine; its texts, tables and buttons in order.
  function showScreen(readable) {
    var box = document.getElementById("qv-screen");
    if (!box) {
      box = made("div");
      box.id = "qv-screen";
      layer().appendChild(box);
    }
    box.textContent = "";
    if (readable.popup) {
      box.setAttribute("role", readable.dialog ? "alertdialog" : "dialog");
      box.setAttribute("aria-label", readable.title);
    } else {
      box.setAttribute("role", "group");
      box.setAttribute("aria-label", "Machine");
    }
    readable.items.forEach(function (item) {
      if (item.button !== undefined && buttons[item.button]) box.appendChild(buttons[item.button].element);
      else if (item.rows) box.appendChild(table(item));
      else if (item.text !== undefined) box.appendChild(made("p", "qv-unseen", item.text));
    });
  }

  function named(name) {
    return buttons.filter(function (e) { return e.element.getAttribute("aria-label") === name; })[0];
  }

  // Focus that was on a button follows the player: into a popup that opens (its first button), back
  // to the button that opened it when it closes, and onto the same name (or the first) otherwise.
  function followFocus(before, hadFocus, focusedName) {
    if (!hadFocus || buttons.length === 0) return;
    var target = null;
    if (popup !== before) {
      var back = -1;
      for (var i = openers.length - 1; i >= 0; --i)
        if (openers[i].under === popup) { back = i; break; }
      if (back >= 0) {
        target = named(openers[back].name);
        openers.length = back;
      } else {
        openers.push({under: before, name: focusedName});
      }
    } else {
      target = named(focusedName);
    }
    target = (target || buttons[0]).element;
    if (document.activeElement !== target) target.focus();
  }

  // One update from the game: the screen's size, its buttons and what to read.
  function update(json) {
    var u = JSON.parse(json);
    screen = u.screen;
    var focused = document.activeElement;
    var hadFocus = buttons.some(function (e) { return e.element === focused; });
    var focusedName = hadFocus ? focused.getAttribute("aria-label") : null;
    var before = popup;
    popup = u.readable.popup;
    // A new popup gets new buttons, so a screen reader hears focus land on one.
    if (popup !== before) dropButtons();
    u.buttons.forEach(function (b, i) {
      var entry = buttonFor(i);
      entry.centre = [b.x + b.width / 2, b.y + b.height / 2];
      if (entry.element.getAttribute("aria-label") !== b.name) {
        entry.element.setAttribute("aria-label", b.name);
        entry.element.textContent = b.name;
      }
      if (b.enabled) entry.element.removeAttribute("aria-disabled");
      else entry.element.setAttribute("aria-disabled", "true");
      place(entry.element, b);
    });
    while (buttons.length > u.buttons.length) buttons.pop().element.remove();
    showStatus(u.readable.status);
    var structure = JSON.stringify([u.readable.popup, u.readable.title, u.readable.items,
                                    u.buttons.map(function (b) { return b.name; })]);
    if (structure !== laidOut) {
      laidOut = structure;
      showScreen(u.readable);
    }
    followFocus(before, hadFocus, focusedName);
  }

  // Polite words, each a line of its own added to the region, so that two said in one frame are both
  // heard and the same words said twice are said again. The last few stay.
  function say(text) {
    var live = document.getElementById("qv-live");
    if (!live) return;
    live.appendChild(made("p", "", text));
    while (live.children.length > 4) live.firstChild.remove();
  }

  // Tab moves through the buttons, and Space or Enter on one presses it, before the game's own keys
  // see them: the game takes Space for SPIN, and its key handling would keep Tab from moving focus
  // and keep Enter's keypress from pressing the button.
  function onButton() {
    return buttons.some(function (e) { return e.element === document.activeElement; });
  }
  window.addEventListener("keydown", function (event) {
    if (event.key === "Tab" || (onButton() && (event.key === " " || event.key === "Enter")))
      event.stopPropagation();
  }, true);
  ["keypress", "keyup"].forEach(function (type) {
    window.addEventListener(type, function (event) {
      if (onButton() && (event.key === " " || event.key === "Enter")) event.stopPropagation();
    }, true);
  });

  // A text field of the game has the focus: a real input takes the keyboard (a phone shows its own
  // only for one), and what is typed there goes to the game, never to the game's keys as well. The
  // input keeps one character ahead of the caret, so that Backspace on an empty field is still seen.
  var input = null;
  var KEPT = "\u200b";
  function textInput() {
    if (input) return input;
    input = document.createElement("input");
    input.type = "text";
    input.setAttribute("aria-label", "Text");
    input.setAttribute("autocomplete", "off");
    input.setAttribute("autocapitalize", "off");
    input.setAttribute("spellcheck", "false");
    // 16 CSS px keeps a phone from zooming in on the field.
    input.style.cssText = "position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;font-size:16px;" +
                          "border:0;padding:0;pointer-events:none";
    input.value = KEPT;
    input.addEventListener("input", function () {
      var value = input.value;
      if (value.indexOf(KEPT) !== 0) Module["_qv_erase_text"]();
      else for (var ch of value.slice(KEPT.length)) Module["_qv_type_code_point"](ch.codePointAt(0));
      input.value = KEPT;
    });
    ["keydown", "keypress", "keyup"].forEach(function (type) {
      input.addEventListener(type, function (event) {
        if (event.key === "Escape") return;  // back still closes the screen, through the game's keys
        event.stopPropagation();
        if (type === "keydown" && event.key === "Enter") {
          event.preventDefault();
          Module["_qv_submit_text"]();
        }
      });
    });
    document.body.appendChild(input);
    return input;
  }
  function keyboard(shown) {
    if (shown) {
      var field = textInput();
      field.value = KEPT;
      field.focus();
    } else if (input && document.activeElement === input) {
      input.blur();
    }
  }

  return {buttons: update, say: say, keyboard: keyboard};
})();
