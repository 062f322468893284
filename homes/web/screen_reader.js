// The game's buttons and words for a screen reader and the keyboard (given to the linker as --pre-js):
// the game sends the buttons a finger could tap now and what it has to say; each becomes a real
// button over its picture, and activating one taps the screen at its centre, as a finger would.
Module["qvScreenReader"] = (function () {
  var shown = [];  // [{element, centre}] in the game's reading order
  var screen = [1, 1];
  var sayAgain = false;

  function layer() { return document.getElementById("qv-buttons"); }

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
    if (shown[index]) return shown[index];
    var element = document.createElement("button");
    element.type = "button";
    var entry = {element: element, centre: [0, 0]};
    element.addEventListener("click", function () { tap(entry); });
    layer().appendChild(element);
    shown[index] = entry;
    return entry;
  }

  // Updates the buttons in place, so that the one with focus keeps it while it stays.
  function buttons(json) {
    var update = JSON.parse(json);
    screen = update.screen;
    var focused = document.activeElement;
    var hadFocus = shown.some(function (e) { return e.element === focused; });
    var focusedName = hadFocus ? focused.getAttribute("aria-label") : null;
    update.buttons.forEach(function (b, i) {
      var entry = buttonFor(i);
      entry.centre = [b.x + b.width / 2, b.y + b.height / 2];
      entry.element.setAttribute("aria-label", b.name);
      entry.element.textContent = b.name;
      if (b.enabled) entry.element.removeAttribute("aria-disabled");
      else entry.element.setAttribute("aria-disabled", "true");
      place(entry.element, b);
    });
    while (shown.length > update.buttons.length) shown.pop().element.remove();
    if (!hadFocus || shown.length === 0) return;
    // Focus on a button gone or renamed (a popup opened or closed) moves to the same name, or the first.
    var same = shown.filter(function (e) { return e.element.getAttribute("aria-label") === focusedName; })[0];
    var target = (same || shown[0]).element;
    if (document.activeElement !== target) target.focus();
  }

  // A polite word; the same words said twice in a row are said again, not swallowed.
  function say(text) {
    var live = document.getElementById("qv-live");
    if (!live) return;
    if (live.textContent === text) {
      live.textContent = "";
      sayAgain = true;
      setTimeout(function () { if (sayAgain) live.textContent = text; sayAgain = false; }, 50);
      return;
    }
    live.textContent = text;
  }

  // Tab moves through the buttons, and Space or Enter on one presses it, before the game's own keys
  // see them: the game takes Space for SPIN, and its key handling would keep Tab from moving focus.
  window.addEventListener("keydown", function (event) {
    var onButton = shown.some(function (e) { return e.element === document.activeElement; });
    if (event.key === "Tab" || (onButton && (event.key === " " || event.key === "Enter")))
      event.stopPropagation();
  }, true);
  window.addEventListener("keyup", function (event) {
    var onButton = shown.some(function (e) { return e.element === document.activeElement; });
    if (onButton && (event.key === " " || event.key === "Enter")) event.stopPropagation();
  }, true);

  return {buttons: buttons, say: say};
})();
