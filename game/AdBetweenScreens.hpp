// The choice behind Game::ShowInterstitial, free of Game so it can be checked on its own: the
// interstitial when one can show, else a loaded video ad, else the callback at once.
#pragma once

#include <functional>

class GoogleMobileAdsScript;
class VideoAdsScript;

void ShowAdBetweenScreens(GoogleMobileAdsScript* adMob, VideoAdsScript* videoAds,
                          std::function<void()> callback);
