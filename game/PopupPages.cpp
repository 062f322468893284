/*
 * Fits a popup panel drawn for portrait onto a landscape screen by enlarging it until its smallest
 * text is readable, cutting its height and splitting the content into pages. Attach registers Fit
 * as a layout callback, and KeepPlaced registers Place, which has to run later because it uses the
 * scale and height Fit has set. Fit undoes the last page's hiding and sizes the panel; Place
 * measures the content, shifts it to the current page and hides what doesn't fit. Turn only
 * changes the page number and asks for a new layout. The children's recorded home positions are
 * the fixed reference for all of this.
 */
#include "game/PopupPages.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/engine.hpp"
#include "engine/text_layout.hpp"
#include "game/Game.hpp"
#include "game/UiHelpers.hpp"

namespace {

constexpr float HEADER_BAND =
    80;  // children this near the top are the title, the close button and their like
constexpr float TITLE_ROOM = 100;    // the least the title takes off the top of a page
constexpr float CONTROLS_ROOM = 80;  // the PREV and NEXT row at the bottom of a paged panel
constexpr engine::Vector2 TURN_SIZE{150, 58};
// Tolerance in panel units, so that rounding doesn't push out a piece that exactly meets an edge.
constexpr float SLACK = 0.5f;

void Walk(engine::Element& e, const std::function<void(engine::Element&)>& visit) {
    visit(e);
    for (const auto& child : e.children()) Walk(*child, visit);
}

// A box in the panel's own units, y growing upward.
struct Span {
    float bottom, top;
};

// Zero is the panel's centre. With a panel centre at 300 and scale 2, a box from 340 to 380
// becomes 20 to 40.
Span SpanIn(const engine::Element& e, const engine::Element& panel) {
    const engine::Rect box = e.WorldRect();
    const engine::Rect frame = panel.WorldRect();
    const float scale = panel.WorldScale().y;
    const float centre = frame.y + frame.height * 0.5f;
    return {(box.y - centre) / scale, (box.y + box.height - centre) / scale};
}

// What is shown or hidden whole: an element that draws, or the drawing ones inside a mere holder.
void CollectPieces(engine::Element& e, std::vector<engine::Element*>& out) {
    // Inactive elements are never collected, so they never enter _hidden and Fit can't reveal
    // something that was hidden elsewhere.
    if (!e.ActiveInHierarchy()) return;
    // The walk stops at the first drawing element, so a button's caption is hidden and shown
    // together with its button.
    if (e.image() || e.text()) {
        out.push_back(&e);
        return;
    }
    for (const auto& child : e.children()) CollectPieces(*child, out);
}

}  // namespace

// The panel must still have its full portrait size here, since every later height and header test
// is measured against it.
PopupPages::PopupPages(Game& game, engine::Element& panel)
    : _game(game), _panel(panel.handle()), _portrait(panel.size) {}

// Records each child's home position once, so a child must stand at its unshifted place when first
// met. Fit calls this again to pick up children added since.
void PopupPages::MeetNewChildren(engine::Element& panel) {
    for (const auto& child : panel.children()) {
        const engine::ElementHandle handle = child->handle();
        // The page controls are placed separately; recorded as content, they would be shifted and
        // hidden with the page.
        if (handle == _controls) continue;
        if (std::any_of(_children.begin(), _children.end(),
                        [&](const Child& c) { return c.element == handle; }))
            continue;
        _children.push_back(
            {handle, child->localPosition, child->localPosition.y >= _portrait.y / 2 - HEADER_BAND});
    }
}

std::shared_ptr<PopupPages> PopupPages::Attach(Game& game, engine::Element& panel) {
    std::shared_ptr<PopupPages> pages(new PopupPages(game, panel));
    pages->MeetNewChildren(panel);

    auto& eng = game.engine();
    auto& controls = ui::Place(eng.CreateElement("PopupPages"), panel, {0, 0});
    pages->_controls = controls.handle();
    auto turn = [&](const std::string& name, const std::string& caption, int by) {
        // The button holds only a weak reference; the layout callback registered below holds the
        // owning one.
        std::weak_ptr<PopupPages> weak = pages;
        auto& button = ui::Place(Game::CreateButton(
                                     eng, name, "Images/bt_blue", TURN_SIZE,
                                     [weak, by] {
                                         if (auto p = weak.lock()) p->Turn(by);
                                     },
                                     "", ""),
                                 controls, {0, 0});
        ui::Place(ui::Outlined(Game::CreateLabel(eng, "", Game::BOLD_FONT, caption, 28, ui::WHITE, {130, 50},
                                                 ui::MIDDLE_CENTER, 1)),
                  button, {0, 0});
        return button.handle();
    };
    pages->_previous = turn("PopupPrevious", "PREV", -1);
    pages->_next = turn("PopupNext", "NEXT", 1);
    pages->_pageText = ui::Place(ui::Outlined(Game::CreateLabel(eng, "PopupPage", Game::COMMON_FONT, "", 28,
                                                                ui::WHITE, {160, 50}, ui::MIDDLE_CENTER, 1)),
                                 controls, {0, 0})
                           .handle();
    controls.SetActive(false);
    game.KeepLaidOut(panel, [pages](engine::Element& e) { pages->Fit(e); });
    return pages;
}

void PopupPages::KeepPlaced() {
    engine::Element* panel = _panel.Get();
    if (!panel) return;
    // The finger-sized buttons are put back home on every layout: this runs after them.
    _game.KeepLaidOut(*panel, [self = shared_from_this()](engine::Element& e) { self->Place(e); });
}

// Returns the size in the root's own units, with the root's scale divided out so that Fit can
// solve for that scale. Disabled, empty and inactive texts don't count, nor does anything under
// `except`; 0 means no text was found.
float PopupPages::SmallestTextSize(engine::Element& root, const engine::Element* except) {
    float smallest = 0;
    Walk(root, [&](engine::Element& e) {
        const engine::Text* text = e.text();
        if (!text || !text->enabled || text->text.empty() || !e.ActiveInHierarchy()) return;
        for (const engine::Element* up = &e; up; up = up->parent())
            if (up == except) return;
        const float size =
            static_cast<float>(engine::ResolveFontSize(*text, e.size, e.engine().resources())) *
            e.WorldScale().y / root.WorldScale().y;
        if (smallest == 0 || size < smallest) smallest = size;
    });
    return smallest;
}

// Hidden pieces are reactivated first, because inactive ones would be missed by the text
// measurement here and by the collection in Place.
void PopupPages::Fit(engine::Element& panel) {
    for (const engine::ElementHandle& h : _hidden)
        if (engine::Element* e = h.Get()) e->SetActive(true);
    _hidden.clear();
    _wasLandscape = _landscape;
    _landscape = _game.SAFE_SIZE.x > _game.SAFE_SIZE.y;
    MeetNewChildren(panel);
    panel.size = _portrait;
    _shownHeight = _portrait.y;
    if (!_landscape) return;

    const auto& screen = _game.engine().screen;
    // View units per 1/160 inch: a view height of 1000 on 2000 pixels at 320 dpi gives 0.5 * 2 =
    // 1. Without a usable height or dpi it falls back to 1.
    const float cssPixel = screen.height > 0 && screen.dpi > 0
                               ? _game.WIN_SIZE.y / static_cast<float>(screen.height) * screen.dpi / 160.0f
                               : 1.0f;
    if (auto* controls = _controls.Get()) controls->SetActive(true);  // their text is read too
    const float smallest = SmallestTextSize(panel);
    float scale = panel.localScale.y;
    if (smallest > 0) scale = std::max(scale, SMALLEST_TEXT_CSS_PIXELS * cssPixel / smallest);
    scale = std::min(scale, _game.SAFE_SIZE.x / _portrait.x);  // never wider than the screen
    const float room = _game.SAFE_SIZE.y - _game.BANNER_HEIGHT;
    // The overhang is taken off twice because the panel shrinks about its centre. Room 500 at
    // scale 1.25 with overhang 10 gives 400 - 20 = 380.
    _shownHeight = std::min(_portrait.y, room / scale - 2 * HeaderOverhang(scale));
    panel.localScale = {scale, scale};
    panel.size = {_portrait.x, _shownHeight};
}

// How far header children rise above the portrait panel's top edge, never below 0. At height 600,
// a 60-unit child centred at 290 reaches 320, an overhang of 20.
float PopupPages::HeaderOverhang(float panelScale) const {
    float overhang = 0;
    for (const Child& c : _children)
        if (const engine::Element* e = c.element.Get(); e && c.header) {
            // A button there grows, as the finger-sized ones do, once the panel has its scale.
            const float grown =
                e->button() ? std::max(1.0f, _game.TouchScale(e->size * panelScale)) : e->localScale.y;
            overhang = std::max(overhang, c.home.y + e->size.y * grown * 0.5f - _portrait.y / 2);
        }
    return overhang;
}

// Measured from home positions, so the caller adds the header shift. Without an active header
// child it is the panel's top edge.
float PopupPages::HeaderBottom() const {
    float bottom = _portrait.y / 2;
    for (const Child& c : _children)
        if (const engine::Element* e = c.element.Get(); e && c.header && e->ActiveInHierarchy())
            bottom = std::min(bottom, c.home.y - e->size.y * e->localScale.y * 0.5f);
    return bottom;
}

void PopupPages::Place(engine::Element& panel) {
    engine::Element* controls = _controls.Get();
    if (!controls) return;
    const bool paged = _landscape && _shownHeight < _portrait.y - SLACK;
    // Keeps the header at its distance from the top edge: a height cut from 600 to 380 moves it
    // down by 110.
    const float headerShift = paged ? (_shownHeight - _portrait.y) / 2 : 0;
    // The first portrait layout after a landscape one still goes on, to bring the children home.
    if (!_landscape && !_wasLandscape) {
        controls->SetActive(false);
        return;
    }
    auto move = [&](float contentShift) {
        for (const Child& c : _children)
            if (engine::Element* e = c.element.Get())
                e->localPosition = c.home + engine::Vector2{0, c.header ? headerShift : contentShift};
    };
    // Content is measured at home, so the page breaks don't depend on the page shown last.
    move(0);
    controls->SetActive(false);
    if (!paged) return;

    std::vector<engine::Element*> pieces;
    for (const Child& c : _children)
        if (engine::Element* e = c.element.Get(); e && !c.header) CollectPieces(*e, pieces);
    std::vector<Span> spans;
    for (engine::Element* e : pieces) spans.push_back(SpanIn(*e, panel));

    // PREV and NEXT grow with the finger-sized buttons on a panel drawn small.
    const float grown = std::max(1.0f, _game.TouchScale(TURN_SIZE * panel.localScale.y));
    const float controlsRoom = std::max(CONTROLS_ROOM, TURN_SIZE.y * grown + 20);
    const float windowTop = std::min(_shownHeight / 2 - TITLE_ROOM, HeaderBottom() + headerShift);
    const float windowBottom = -_shownHeight / 2 + controlsRoom;
    const float window = windowTop - windowBottom;
    std::vector<float> tops;
    float top = -std::numeric_limits<float>::infinity();
    for (const Span& s : spans) top = std::max(top, s.top);
    // Each page starts at the highest piece that didn't fit wholly on the page before. With a
    // window of 200 and pieces at 120..220, 0..100 and -120..-20, the tops are 220, 100 and -20.
    // The cap ends the loop if a piece taller than the window keeps yielding its own top.
    while (std::isfinite(top) && tops.size() < 100) {
        tops.push_back(top);
        float next = -std::numeric_limits<float>::infinity();
        for (const Span& s : spans)
            if (s.bottom < top - window - SLACK) next = std::max(next, s.top);
        top = next;
    }
    if (tops.empty()) tops.push_back(windowTop);
    // Turn doesn't check its range, and a new screen shape can leave fewer pages, so the index is
    // limited here.
    _page = std::clamp(_page, 0, static_cast<int>(tops.size()) - 1);
    const float shift = windowTop - tops[static_cast<std::size_t>(_page)];
    move(shift);
    // Only pieces wholly inside the window stay visible; the others are noted for Fit to restore.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (spans[i].top + shift > windowTop + SLACK || spans[i].bottom + shift < windowBottom - SLACK) {
            pieces[i]->SetActive(false);
            _hidden.push_back(pieces[i]->handle());
        }

    if (tops.size() < 2) return;
    controls->SetActive(true);
    const float row = -_shownHeight / 2 + controlsRoom / 2;
    const float side = _portrait.x / 2 - TURN_SIZE.x * grown / 2 - 20;
    if (auto* previous = _previous.Get()) {
        previous->localPosition = {-side, row};
        previous->SetActive(_page > 0);
    }
    if (auto* next = _next.Get()) {
        next->localPosition = {side, row};
        next->SetActive(_page + 1 < static_cast<int>(tops.size()));
    }
    if (auto* text = _pageText.Get()) {
        text->localPosition = {0, row};
        text->text()->text = std::to_string(_page + 1) + " / " + std::to_string(tops.size());
    }
}

// The layout that follows limits the page number and redraws the controls.
void PopupPages::Turn(int by) {
    _game.PlaySound(_game.buttonSound, 0, 1);
    _page += by;
    _game.LayOutAgain();
}
