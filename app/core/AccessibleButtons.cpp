/*
 * Walks the element tree from each root, keeps the buttons that a hit test at their own position
 * leads back to, and turns them into named pixel rectangles in reading order. A name comes from
 * the first source that has one: a text field, a label, a known picture, and last the element's
 * own name. The JSON writer works from the finished list alone and needs no engine. Nothing is
 * kept between calls, so a list describes the tree only as it stood when it was made.
 */
#include "app/core/AccessibleButtons.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "app/core/SpokenText.hpp"
#include "app/core/StateJson.hpp"
#include "engine/engine.hpp"
#include "engine/text_field.hpp"

namespace {

// Buttons drawn as a picture alone, named by their picture (a lit or pressed picture too).
struct SpriteName {
    std::string_view sprite;
    const char* name;
};
// Matched as prefixes and the first fit wins, so an entry whose text begins with another entry's
// text must stand before it.
constexpr SpriteName SPRITE_NAMES[] = {
    {"Images/bt_spin", "Spin"},        {"Images/bt_payline", "Bet one"},   {"Images/bt_betmax", "Bet max"},
    {"Images/bt_free", "Free credits"}, {"Images/bt_leader", "Leaderboard"}, {"Images/bt_setting", "Settings"},
    {"Images/bt_recall", "Recall"},    {"Images/bt_close", "Close"},
};

// Depth first, an element's own text before its children's. A hidden child is skipped with all
// beneath it, so words that are not on the screen never name a button.
std::string LabelUnder(const engine::Element& e) {
    if (e.text() && !e.text()->text.empty()) return e.text()->text;
    for (const auto& child : e.children()) {
        if (child->IsDestroyed() || !child->activeSelf()) continue;
        if (std::string label = LabelUnder(*child); !label.empty()) return label;
    }
    return "";
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

const engine::TextField* FieldUnder(const engine::Element& e) {
    if (const auto* field = e.GetComponent<engine::TextField>()) return field;
    for (const auto& child : e.children())
        if (const auto* field = FieldUnder(*child)) return field;
    return nullptr;
}

// A cross drawn as a letter ("X", "×") closes, as the game's own cross does.
std::string NameOf(const engine::Element& button) {
    // A text field says what it is for and what it holds, never its caret.
    if (const engine::TextField* field = FieldUnder(button))
        return SpokenLabel(field->placeholder) + (field->value().empty() ? "" : ": " + field->value());
    std::string label = SpokenLabel(LabelUnder(button));
    // Tested before the label is returned, since a lone "X" is a label too and would be read out
    // as a letter.
    if (label == "X" || label == "x" || label == "\u00d7" || EndsWith(button.name(), "Close")) return "Close";
    if (!label.empty()) return label;
    if (button.image() && button.image()->sprite) {
        const std::string& sprite = button.image()->sprite->name();
        for (const auto& [prefix, name] : SPRITE_NAMES)
            if (sprite.rfind(prefix, 0) == 0) return name;
    }
    return button.name() == "X" ? "Close" : SpokenLabel(button.name());
}

const engine::Element* WithButton(const engine::Element* e) {
    while (e && !e->button()) e = e->parent();
    return e;
}

void Collect(const engine::Engine& engine, const engine::Element& e, std::vector<AccessibleButton>& out) {
    if (e.IsDestroyed() || !e.activeSelf()) return;
    // The hit may be a label or picture inside the button, so the nearest button at or above it is
    // what gets compared. With another button on top, or nothing hit, the result differs from this
    // element and it is left out.
    if (e.button() && WithButton(engine.HitTest(e.WorldPosition())) == &e) {
        const engine::Rect world = e.WorldRect();
        // World y grows upward and screen y downward: the top edge is y + height in the world, and
        // the pixel height below comes out positive.
        const engine::Vector2 topLeft = engine.WorldToScreen({world.x, world.y + world.height});
        const engine::Vector2 bottomRight = engine.WorldToScreen({world.x + world.width, world.y});
        out.push_back({NameOf(e), e.button()->interactable,
                       {topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y}});
    }
    for (const auto& child : e.children()) Collect(engine, *child, out);
}

}  // namespace

std::vector<AccessibleButton> AccessibleButtons(const engine::Engine& engine) {
    std::vector<AccessibleButton> buttons;
    for (const auto& root : engine.roots()) Collect(engine, *root, buttons);
    // Centres within a few pixels of each other read as one row.
    auto row = [](const AccessibleButton& b) { return std::lround((b.pixels.y + b.pixels.height / 2) / 8); };
    // Comparing rounded rows rather than distances keeps the order consistent, as sorting
    // requires. Centres at 100 and 103 both give row 13 and go by x; one at 110 gives row 14 and
    // follows them. Full ties keep their tree order.
    std::stable_sort(buttons.begin(), buttons.end(), [&](const AccessibleButton& a, const AccessibleButton& b) {
        if (row(a) != row(b)) return row(a) < row(b);
        return a.pixels.x < b.pixels.x;
    });
    return buttons;
}

std::string AccessibleButtonsJson(const std::vector<AccessibleButton>& buttons) {
    std::string json = "[";
    for (size_t i = 0; i < buttons.size(); ++i) {
        const auto& b = buttons[i];
        // Each number is rounded by itself to a whole pixel, so 10.5 is written as 11. An empty
        // list gives "[]".
        json += (i ? "," : "") + std::string("{\"name\":\"") + JsonText(b.name) + "\",\"enabled\":" +
                (b.enabled ? "true" : "false") + ",\"x\":" + std::to_string(std::lround(b.pixels.x)) +
                ",\"y\":" + std::to_string(std::lround(b.pixels.y)) +
                ",\"width\":" + std::to_string(std::lround(b.pixels.width)) +
                ",\"height\":" + std::to_string(std::lround(b.pixels.height)) + "}";
    }
    return json + "]";
}
