// Finding what a player sees on the machine's popups: elements by their text, the button a caption
// sits on, and the popups open under a container.
#pragma once

#include <string>
#include <vector>

#include "engine/element.hpp"
#include "platform/clock.hpp"
#include "support/game_fixture.hpp"

namespace screens {

inline void Collect(const engine::Element& e, const std::function<bool(const engine::Element&)>& wanted,
                    std::vector<engine::Element*>& out) {
    for (const auto& child : e.children()) {
        if (child->IsDestroyed()) continue;
        if (wanted(*child)) out.push_back(child.get());
        Collect(*child, wanted, out);
    }
}

// Every live element under root (root excluded) whose label reads exactly text.
inline std::vector<engine::Element*> WithText(const engine::Element* root, const std::string& text) {
    std::vector<engine::Element*> out;
    if (root)
        Collect(
            *root, [&](const engine::Element& e) { return e.text() && e.text()->text == text; }, out);
    return out;
}

// Every live element under root (root excluded) with this name.
inline std::vector<engine::Element*> WithName(const engine::Element* root, const std::string& name) {
    std::vector<engine::Element*> out;
    if (root)
        Collect(
            *root, [&](const engine::Element& e) { return e.name() == name; }, out);
    return out;
}

inline engine::Element* FirstWithText(const engine::Element* root, const std::string& text) {
    auto all = WithText(root, text);
    return all.empty() ? nullptr : all.front();
}

// The first live element under root whose image shows this sprite, or nullptr.
inline engine::Element* WithSprite(const engine::Element* root,
                                   const std::shared_ptr<engine::Sprite>& sprite) {
    std::vector<engine::Element*> out;
    if (root && sprite)
        Collect(
            *root, [&](const engine::Element& e) { return e.image() && e.image()->sprite == sprite; }, out);
    return out.empty() ? nullptr : out.front();
}

// The button whose caption reads text (the caption's parent), or nullptr.
inline engine::Element* ButtonCaptioned(const engine::Element* root, const std::string& text) {
    for (auto* label : WithText(root, text))
        if (label->parent() && label->parent()->button()) return label->parent();
    return nullptr;
}

// The live direct children of a container with this name (the open popups' backdrops).
inline std::vector<engine::Element*> Open(const engine::Element* view, const std::string& name) {
    std::vector<engine::Element*> out;
    if (view)
        for (const auto& child : view->children())
            if (!child->IsDestroyed() && child->name() == name) out.push_back(child.get());
    return out;
}

// Taps the centre of an element through the engine's pointer input; the tap's two frames also
// flush what it destroyed.
inline void TapOn(GameFixture& f, const engine::Element& e) {
    f.Tap(e.WorldPosition());
}

// A manual clock that moves on by one tick (100 ns) at every reading, as a real clock moves between
// two readings in the same frame. Install it with `f.services.clock = &clock` before the start.
class MovingClock : public platform::Clock {
  public:
    explicit MovingClock(const platform::ManualClock& base) : _base(base) {}
    platform::DateTime UtcNow() const override {
        return platform::DateTime(_base.UtcNow().Ticks() + ++_reads, platform::DateTimeKind::Utc);
    }
    platform::DateTime LocalNow() const override {
        return platform::DateTime(_base.LocalNow().Ticks() + ++_reads, platform::DateTimeKind::Local);
    }

  private:
    const platform::ManualClock& _base;
    mutable std::int64_t _reads = 0;
};

inline int Count(const std::vector<std::string>& list, const std::string& item) {
    int n = 0;
    for (const auto& s : list) n += s == item;
    return n;
}

}  // namespace screens
