// The popups a player can have open over the machine: the element each is (found by its name), what a
// screen reader calls it, and whether it is a dialog, whose words stand until the player answers.
#pragma once

#include <string_view>
#include <vector>

namespace engine {
class Element;
class Engine;
}  // namespace engine

struct PopupKind {
    std::string_view name;
    std::string_view words;
    bool dialog = false;
};

inline constexpr PopupKind POPUPS[] = {
    {"settings", "Settings"},
    {"freeCredits", "Free credits"},
    {"alert", "Message", true},
    {"confirm", "Question", true},
    {"crossPromotion", "More games"},
    {"interstitial", "Advertisement"},
    {"rewarded", "Rewarded video"},
    {"video", "Video"},
    {"consent", "Consent form", true},
    {"privacyOptions", "Privacy options"},
    {"leaderboard", "Leaderboard"},
    {"achievements", "Achievements"},
    {"account", "Account"},
    {"recall", "Recall"},
    {"odds", "Odds"},
};

// The kind of popup this element is, or nullptr.
const PopupKind* PopupKindOf(const engine::Element& element);

struct OpenPopup {
    const engine::Element* element;
    const PopupKind* kind;
};
// The popups open now, in drawing order: the last is on top.
std::vector<OpenPopup> OpenPopups(const engine::Engine& engine);
