// The ad between screens: the interstitial when one can show, else a loaded video ad, else nothing.
#include "game/Game.hpp"
#include "game/GoogleMobileAdsScript.hpp"
#include "game/VideoAdsScript.hpp"

void Game::ShowInterstitial(std::function<void()> callback) {
    if (_adMob && _adMob->IsInterstitialLoaded()) {
        _adMob->ShowInterstitial(std::move(callback));
    } else if (_videoAds && _videoAds->IsLoaded()) {
        _videoAds->ShowAd(std::move(callback));
    } else if (callback) {
        callback();
    }
}
