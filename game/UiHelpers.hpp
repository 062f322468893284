// Small pieces the machine's screens share when they lay out what the element factory builds.
#pragma once

#include <string>

#include "engine/element.hpp"
#include "engine/readable.hpp"
#include "engine/math.hpp"
#include "game/Game.hpp"

namespace ui {

// The factory takes image types and text anchors as numbers.
inline constexpr int SLICED = static_cast<int>(engine::ImageType::Sliced);
inline constexpr int TILED = static_cast<int>(engine::ImageType::Tiled);
inline constexpr int MIDDLE_LEFT = static_cast<int>(engine::TextAnchor::MiddleLeft);
inline constexpr int MIDDLE_CENTER = static_cast<int>(engine::TextAnchor::MiddleCenter);
inline constexpr int MIDDLE_RIGHT = static_cast<int>(engine::TextAnchor::MiddleRight);

inline constexpr engine::Vector2 NATIVE{0, 0};  // a size of (0, 0) keeps the sprite's own size
inline constexpr engine::Color WHITE{1, 1, 1, 1};

// The recall's and the odds page's tables: gold column captions over shaded rows.
inline constexpr engine::Color CAPTION{1, 0.85f, 0.3f, 1};
inline constexpr engine::Color ROW_SHADE{0, 0, 0.1f, 0.35f};
// A column's centre and width across a panel.
struct Column {
    float x;
    float width;
};
inline constexpr engine::Color OUTLINE{0, 0, 0, 0.7f};
// The popups' cross in their top-right corner, their smallest target.
inline constexpr engine::Vector2 CLOSE_SIZE{64, 64};

// The review invitation, on the options popup and in the review prompt.
inline constexpr const char* REVIEW_TEXT =
    "Do you like 'QUORVEX'? Please write a review!\n<size=45><color=#ffff00ff>★★★★★</color></size>";

// Puts a freshly built element under its parent at a centre offset.
inline engine::Element& Place(engine::Element& child, engine::Element& parent, engine::Vector2 position) {
    child.SetParent(&parent);
    child.localPosition = position;
    return child;
}

inline engine::Element& Outlined(engine::Element& label, engine::Color color = OUTLINE,
                                 engine::Vector2 distance = {1, -1}) {
    auto& outline = label.AddOutline();
    outline.color = color;
    outline.distance = distance;
    return label;
}

struct PopupFrame {
    engine::Element& backdrop;
    engine::Element& panel;
};

// A full-window popup: a dimmed backdrop named `name` over `view` that swallows taps, a "LOADING..."
// line behind the panel, and the panel itself, both centred in the safe area above the banner.
inline PopupFrame BuildPopupFrame(Game& game, engine::Element& view, const std::string& name,
                                  engine::Vector2 panelSize) {
    auto& eng = game.engine();
    auto atCentre = [&game](engine::Element& e) { e.localPosition = game.PopupCentre(); };
    auto& backdrop =
        Place(Game::CreateImage(eng, name, "", game.WIN_SIZE, {0, 0, 0, 0.5f}, SLICED), view, {0, 0});
    game.KeepLaidOut(backdrop, [&game](engine::Element& e) { e.size = game.WIN_SIZE; });
    auto& loading = Place(Game::CreateLabel(eng, "Loading", Game::COMMON_FONT, "LOADING...", 50, {1, 1, 0.5f, 1},
                                            {640, 100}, MIDDLE_CENTER, 1),
                          backdrop, {0, 0});
    loading.AddComponent<engine::Readable>(engine::Readable::Role::Hidden);  // behind the panel once it is drawn
    game.KeepLaidOut(loading, atCentre);
    auto& panel =
        Place(Game::CreateImage(eng, "", "Images/popup", panelSize, WHITE, SLICED), backdrop, {0, 0});
    game.KeepLaidOut(panel, [&game, panelSize](engine::Element& e) {
        e.localPosition = game.PopupCentre();
        const float scale = game.PopupScale(panelSize, CLOSE_SIZE);
        e.localScale = {scale, scale};
    });
    return {backdrop, panel};
}

}  // namespace ui
