#include "game/AdBetweenScreens.hpp"

#include "game/GoogleMobileAdsScript.hpp"
#include "game/VideoAdsScript.hpp"

void ShowAdBetweenScreens(GoogleMobileAdsScript* adMob, VideoAdsScript* videoAds,
                          std::function<void()> callback) {
    // Only a showable interstitial is handed to the component, so a failed interstitial load is never
    // retried from here: the video ad or nothing serves for the rest of the run.
    if (adMob && adMob->IsInterstitialLoaded()) {
        adMob->ShowInterstitial(std::move(callback));
    } else if (videoAds && videoAds->IsLoaded()) {
        videoAds->ShowAd(std::move(callback));
    } else if (callback) {
        callback();
    }
}
