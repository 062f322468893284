// The screen metrics in design units, and the layout that follows them: computed at activation, and
// again whenever the screen changes while the game runs (a page narrowed, a phone turned, a safe area
// that moves), so that the screen then looks as a start at the new size would make it.
#include <algorithm>

#include "engine/engine.hpp"
#include "game/Game.hpp"
#include "game/GoogleMobileAdsScript.hpp"
#include "game/PopupPages.hpp"
#include "platform/ads_service.hpp"

namespace {

constexpr float REFERENCE_ASPECT = 0.5633803f;  // 640 / 1136

}  // namespace

void Game::ComputeScreenMetrics() {
    auto& eng = engine();
    const engine::Rect safe = eng.screen.safeArea;
    const float s = safe.width / safe.height > REFERENCE_ASPECT ? 1136.0f / safe.height : 640.0f / safe.width;
    SAFE_SIZE = {safe.width * s, safe.height * s};
    WIN_SIZE = {eng.screen.width * s, eng.screen.height * s};
    SAFE_POSITION = engine::Vector2{safe.x * s, safe.y * s} + (SAFE_SIZE - WIN_SIZE) * 0.5f;
    eng.camera.orthographicSize = WIN_SIZE.y * 0.5f;
    BANNER_HEIGHT = std::max(100.0f, std::min(s * eng.screen.dpi * 90.0f / 160.0f, WIN_SIZE.y * 0.15f));
}

void Game::OnScreenChange() {
    if (!_activated) return;
    ComputeScreenMetrics();
    // A banner on screen keeps its place at the bottom; its height, as it now gives it, replaces the
    // estimate just as its first report did.
    if (_bannerPixels > 0 && _adMob && _adMob->bannerView) SetBannerHeight(_adMob->bannerView->GetHeightInPixels());
    std::erase_if(_laidOut, [](const LaidOut& entry) { return !entry.element.Get(); });
    for (const LaidOut& entry : _laidOut)
        if (engine::Element* element = entry.element.Get()) entry.place(*element);
    FitMachineAboveBanner();
}

float Game::TouchScale(engine::Vector2 size) const {
    constexpr float FINGER_CSS_PIXELS = 44;
    const auto& screen = engine().screen;
    if (screen.dpi <= 0 || screen.height <= 0 || size.x <= 0 || size.y <= 0) return 1;
    const float unitsPerPixel = WIN_SIZE.y / static_cast<float>(screen.height);
    const float finger = FINGER_CSS_PIXELS * screen.dpi / 160.0f * unitsPerPixel;
    return std::max(1.0f, finger / std::min(size.x, size.y));
}

float Game::PopupScale(engine::Vector2 panelSize, engine::Vector2 smallestTarget) const {
    constexpr float CLOSE_ROOM = 80;  // the close button stands out of the panel's top edge
    if (SAFE_SIZE.x <= SAFE_SIZE.y || panelSize.y <= 0) return 1;
    const float room = std::min((SAFE_SIZE.y - BANNER_HEIGHT) / (panelSize.y + CLOSE_ROOM), SAFE_SIZE.x / panelSize.x);
    return std::max(1.0f, std::min(room, TouchScale(smallestTarget)));
}

namespace {

void CollectButtons(engine::Element& e, std::vector<engine::Element*>& out) {
    if (e.button()) out.push_back(&e);
    for (const auto& child : e.children()) CollectButtons(*child, out);
}

}  // namespace

void Game::KeepFingerSized(engine::Element& panel) {
    const std::shared_ptr<PopupPages> pages = PopupPages::Attach(*this, panel);
    std::vector<engine::Element*> buttons;
    CollectButtons(panel, buttons);
    for (engine::Element* button : buttons) {
        const engine::Vector2 home = button->localPosition;
        KeepLaidOut(*button, [this, home](engine::Element& e) {
            const float around = e.parent() ? e.parent()->WorldScale().y : 1.0f;
            const float scale = std::max(1.0f, TouchScale(e.size * around) );
            e.localScale = {scale, scale};
            e.localPosition = home;
            const engine::Rect box = e.WorldRect();
            const engine::Vector2 low = SAFE_POSITION - SAFE_SIZE * 0.5f, high = SAFE_POSITION + SAFE_SIZE * 0.5f;
            const engine::Vector2 shift{std::clamp(0.0f, low.x - box.x, high.x - box.x - box.width),
                                        std::clamp(0.0f, low.y - box.y, high.y - box.y - box.height)};
            e.localPosition = home + shift * (1 / around);
        });
    }
    pages->KeepPlaced();
}

void Game::LayOutAgain() {
    std::erase_if(_laidOut, [](const LaidOut& entry) { return !entry.element.Get(); });
    const std::vector<LaidOut> entries = _laidOut;  // a place may lay out something new
    for (const LaidOut& entry : entries)
        if (engine::Element* element = entry.element.Get()) entry.place(*element);
}

engine::Vector2 Game::PopupCentre() const {
    return {SAFE_POSITION.x, SAFE_POSITION.y + BANNER_HEIGHT * 0.5f};
}

void Game::KeepLaidOut(engine::Element& element, std::function<void(engine::Element&)> place) {
    place(element);
    std::erase_if(_laidOut, [](const LaidOut& entry) { return !entry.element.Get(); });
    _laidOut.push_back({element.handle(), std::move(place)});
}
