/*
 * Turns a key action into a press and release at a button's position. The machine's actions search
 * "GameView" for a button by its picture; Back first finds the popup drawn last, then searches
 * inside it for the close button that suits it. The element is looked up anew for each press and
 * not kept, so the tree may change freely in between.
 */
#include "app/core/ButtonPresser.hpp"

#include <functional>
#include <string_view>

#include "app/core/Popups.hpp"
#include "engine/engine.hpp"

namespace {

// Tests a parent before its children and never the root itself. A hidden or destroyed child rules
// out its whole subtree.
engine::Element* FirstUnder(const engine::Element& root,
                            const std::function<bool(const engine::Element&)>& wanted) {
    for (const auto& child : root.children()) {
        if (child->IsDestroyed() || !child->activeSelf()) continue;
        if (wanted(*child)) return child.get();
        if (auto* found = FirstUnder(*child, wanted)) return found;
    }
    return nullptr;
}

// The whole name must match, so a button showing a different picture at the moment is not found.
bool ShowsSprite(const engine::Element& e, std::string_view sprite) {
    return e.button() && e.image() && e.image()->sprite && e.image()->sprite->name() == sprite;
}

bool IsPopup(const engine::Element& e) {
    return PopupKindOf(e) != nullptr;
}

// The popup drawn last: the scene draws depth first, a later element over an earlier one.
void LastPopup(engine::Element& e, engine::Element*& last) {
    if (e.IsDestroyed() || !e.activeSelf()) return;
    // Each match replaces the one before, so a popup nested in another wins over its parent and a
    // later sibling over an earlier one.
    if (IsPopup(e)) last = &e;
    for (const auto& child : e.children()) LastPopup(*child, last);
}

// A popup's close button: the cross of the game's screens, a dialog's dismissing (or only) button,
// the close button of the service stand-ins' screens. A consent form has none: it waits for an answer.
std::function<bool(const engine::Element&)> CloseButtonOf(const engine::Element& popup) {
    if (popup.name() == "alert")
        return [](const engine::Element& e) { return ShowsSprite(e, "Images/bt_blue"); };
    if (popup.name() == "confirm")
        return [](const engine::Element& e) { return ShowsSprite(e, "Images/bt_gray"); };
    return [](const engine::Element& e) {
        return ShowsSprite(e, "Images/bt_close") || (e.button() && e.name() == "X");
    };
}

// Back and the other actions without a machine button give nullptr, which MachineButton passes on
// as no button.
const char* SpriteOf(KeyAction action) {
    switch (action) {
        case KeyAction::Spin:
            return "Images/bt_spin";
        case KeyAction::BetOne:
            return "Images/bt_payline";
        case KeyAction::BetMax:
            return "Images/bt_betmax";
        case KeyAction::FreeCredits:
            return "Images/bt_free";
        default:
            return nullptr;
    }
}

}  // namespace

// True says that a button was found and tapped, not that it reacted: neither cover nor a disabled
// state is checked here.
bool ButtonPresser::Press(KeyAction action) {
    engine::Element* button = action == KeyAction::Back ? BackButton() : MachineButton(action);
    if (!button) return false;
    TapOn(*button);
    return true;
}

engine::Element* ButtonPresser::MachineButton(KeyAction action) const {
    const char* sprite = SpriteOf(action);
    const engine::Element* view = _engine.Find("GameView");
    if (!sprite || !view) return nullptr;
    return FirstUnder(*view, [sprite](const engine::Element& e) { return ShowsSprite(e, sprite); });
}

engine::Element* ButtonPresser::BackButton() const {
    engine::Element* popup = nullptr;
    for (const auto& root : _engine.roots()) LastPopup(*root, popup);
    // When the top popup has no matching close button the answer is nullptr; the search does not
    // go on to a popup beneath it.
    return popup ? FirstUnder(*popup, CloseButtonOf(*popup)) : nullptr;
}

void ButtonPresser::TapOn(const engine::Element& button) {
    // Read once, so that press and release fall on the same point.
    const engine::Vector2 at = button.WorldPosition();
    _engine.PointerDown(at);
    _engine.PointerUp(at);
}
