// A popup on a landscape screen. Its panel is built for a portrait screen's height; scaled to fit a
// short screen its text would be too small to read. On a landscape screen the panel is instead drawn
// large enough for its smallest text to stay readable, cut down to the screen's height with its title
// and close button kept on top, and what does not fit is shown a page at a time under PREV and NEXT.
// No element is ever shown cut: one that does not wholly fit the page waits for the next.
#pragma once

#include <memory>
#include <vector>

#include "engine/element.hpp"

class Game;

class PopupPages : public std::enable_shared_from_this<PopupPages> {
  public:
    // The smallest text a popup shows, in CSS pixels, on a landscape screen.
    static constexpr float SMALLEST_TEXT_CSS_PIXELS = 12;

    // Lays `panel` out for the screen now and whenever it changes. Call once the panel is built; the
    // first part runs before the panel's buttons are made finger-sized, the second after.
    static std::shared_ptr<PopupPages> Attach(Game& game, engine::Element& panel);
    void KeepPlaced();

    // The smallest text beneath `root` as drawn (after best fit), in `root`'s own units, leaving out
    // what lies under `except`; 0 when there is no text.
    static float SmallestTextSize(engine::Element& root, const engine::Element* except = nullptr);

  private:
    struct Child {
        engine::ElementHandle element;
        engine::Vector2 home;
        bool header;
    };

    PopupPages(Game& game, engine::Element& panel);
    void MeetNewChildren(engine::Element& panel);
    // How far the title and close button stand out of the panel's top edge, in the panel's units.
    float HeaderOverhang(float panelScale) const;
    // The lowest edge of the title and the close button, in the panel's units as built.
    float HeaderBottom() const;
    void Fit(engine::Element& panel);
    void Place(engine::Element& panel);
    void Turn(int by);

    Game& _game;
    engine::ElementHandle _panel;
    engine::Vector2 _portrait;
    std::vector<Child> _children;
    engine::ElementHandle _controls, _previous, _next, _pageText;
    std::vector<engine::ElementHandle> _hidden;
    float _shownHeight = 0;
    bool _landscape = false, _wasLandscape = false;
    int _page = 0;
};
