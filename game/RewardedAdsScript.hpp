// One rewarded ad for the free-credits screen's video button, from two sources: the advertising
// service's rewarded ad (preferred) and the video ad network's rewarded placement. The outcome is
// one bool: true when the reward was earned.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/component.hpp"
#include "game/AliveToken.hpp"
#include "game/VideoAdsListener.hpp"
#include "platform/ads_service.hpp"
#include "platform/services.hpp"
#include "platform/video_ads_network.hpp"

class RewardedAdsScript : public engine::Component, public VideoAdsListener {
  public:
    RewardedAdsScript(platform::AdsService* ads, platform::VideoAdsNetwork* network)
        : _ads(ads), _network(network) {}
    explicit RewardedAdsScript(const platform::Services& services)
        : RewardedAdsScript(services.ads, services.videoAds) {}

    std::shared_ptr<platform::RewardedAd> _rewardedAd;
    std::string _androidAdUnitId = "Android_Rewarded";
    std::string _iOsAdUnitId = "iOS_Rewarded";
    std::string _adUnitId;
    bool _isLoaded = false;
    std::function<void(bool)> _callback;

    bool IsLoaded() const;
    void LoadAd();
    void ShowAd(std::function<void(bool)> callback);
    void RequestAndLoadRewardedAd();

    void OnAdLoaded(const std::string& placementId) override;
    void OnAdFailedToLoad(const std::string& placementId, platform::VideoAdsLoadError error,
                          const std::string& message) override;
    void OnShowComplete(const std::string& placementId, platform::VideoAdsShowCompletionState state) override;
    void OnShowFailure(const std::string& placementId, platform::VideoAdsShowError error,
                       const std::string& message) override;

  private:
    void LoadPlacement();
    void OnRewardedLoaded(std::shared_ptr<platform::RewardedAd> ad, std::optional<platform::AdError> error);
    void Report(bool rewarded);

    platform::AdsService* _ads;
    platform::VideoAdsNetwork* _network;
    AliveToken _alive;
};
