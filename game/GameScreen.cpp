// The screen metrics in design units, and the layout that follows them: computed at activation, and
// again whenever the screen changes while the game runs (a page narrowed, a phone turned, a safe area
// that moves), so that the screen then looks as a start at the new size would make it.
#include <algorithm>

#include "engine/engine.hpp"
#include "game/Game.hpp"
#include "game/GoogleMobileAdsScript.hpp"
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

engine::Vector2 Game::PopupCentre() const {
    return {SAFE_POSITION.x, SAFE_POSITION.y + BANNER_HEIGHT * 0.5f};
}

void Game::KeepLaidOut(engine::Element& element, std::function<void(engine::Element&)> place) {
    place(element);
    std::erase_if(_laidOut, [](const LaidOut& entry) { return !entry.element.Get(); });
    _laidOut.push_back({element.handle(), std::move(place)});
}
