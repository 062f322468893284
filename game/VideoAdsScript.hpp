// Brings the video ad network up and keeps one of its full-screen video ads loaded: the second
// choice for the ad between screens.
#pragma once

#include <functional>
#include <string>

#include "build_settings.hpp"
#include "engine/component.hpp"
#include "game/AliveToken.hpp"
#include "game/VideoAdsListener.hpp"
#include "platform/services.hpp"
#include "platform/video_ads_network.hpp"

class VideoAdsScript : public engine::Component, public VideoAdsListener {
  public:
    // The network is not owned and must outlive its use here. It may be null, in which case no
    // request is sent.
    explicit VideoAdsScript(platform::VideoAdsNetwork* network) : _network(network) {}
    explicit VideoAdsScript(const platform::Services& services) : VideoAdsScript(services.videoAds) {}

    std::string _androidGameId = settings::VIDEO_GAME_ID_ANDROID;
    std::string _iOSGameId = settings::VIDEO_GAME_ID_IOS;
    bool _testMode = false;
    std::string _androidAdUnitId = "Android_Interstitial";
    std::string _iOsAdUnitId = "iOS_Interstitial";
    // This and _adUnitId are overwritten by ChooseIds, so a different id belongs in the platform
    // fields above.
    std::string _gameId;
    std::string _adUnitId;
    bool _isInitialized = false;
    // Set when the chosen unit reports a load, cleared when its show completes.
    bool _isLoaded = false;
    // Serves one show; another ShowAd replaces a waiting callback without running it.
    std::function<void()> _callback;
    std::function<void()> _callback_init;

    bool IsLoaded() const { return _isLoaded; }

    void Awake() override;
    void InitializeAds(std::function<void()> callback);
    void LoadAd();
    // Shows the placement without checking IsLoaded; the caller checks first.
    void ShowAd(std::function<void()> callback);

    // The network's answers to its start.
    void OnInitializationComplete();
    void OnInitializationFailed(platform::VideoAdsInitializationError error, const std::string& message);
    void OnAdLoaded(const std::string& placementId) override;
    void OnAdFailedToLoad(const std::string& placementId, platform::VideoAdsLoadError error,
                          const std::string& message) override;
    void OnShowComplete(const std::string& placementId, platform::VideoAdsShowCompletionState state) override;
    void OnShowFailure(const std::string& placementId, platform::VideoAdsShowError error,
                       const std::string& message) override;

  private:
    // Platforms other than IPhone get the Android ids.
    void ChooseIds();

    platform::VideoAdsNetwork* _network;
    AliveToken _alive;
};
