/*
 * Keeps a rewarded ad ready from two sources and turns the outcome of a show into one call of the
 * waiting callback. LoadAd asks both sources; their answers arrive later in OnRewardedLoaded and
 * OnAdLoaded, which fill _rewardedAd and _isLoaded. ShowAd tries _rewardedAd first, then the
 * placement, and the outcomes of either go through Report. LoadAd must come first for the
 * placement, since it chooses the _adUnitId that later events are matched against.
 */
#include "game/RewardedAdsScript.hpp"

#include "build_settings.hpp"
#include "engine/engine.hpp"
#include "game/Logger.hpp"

bool RewardedAdsScript::IsLoaded() const {
    return _isLoaded || (_rewardedAd && _rewardedAd->CanShowAd());
}

void RewardedAdsScript::LoadAd() {
    const bool iOS = engine().application.platform == engine::RuntimePlatform::IPhone;
    _adUnitId = iOS ? _iOsAdUnitId : _androidAdUnitId;
    _isLoaded = false;
    LoadPlacement();
    RequestAndLoadRewardedAd();
}

void RewardedAdsScript::LoadPlacement() {
    if (_network) _network->Load(_adUnitId, LoadListener(_alive));
}

void RewardedAdsScript::RequestAndLoadRewardedAd() {
    if (!_ads) return;
    const bool iOS = engine().application.platform == engine::RuntimePlatform::IPhone;
    _ads->LoadRewardedAd(iOS ? settings::AD_REWARDED_IOS : settings::AD_REWARDED_ANDROID,
                         platform::AdRequest{},
                         _alive.Guard([this](std::shared_ptr<platform::RewardedAd> ad,
                                             std::optional<platform::AdError> error) {
                             OnRewardedLoaded(std::move(ad), std::move(error));
                         }));
}

void RewardedAdsScript::OnRewardedLoaded(std::shared_ptr<platform::RewardedAd> ad,
                                         std::optional<platform::AdError> error) {
    // An ad that arrives together with an error counts as no ad, and _rewardedAd keeps what it
    // held.
    if (!ad || error) return;
    _rewardedAd = ad;
    auto& events = ad->events;
    events.onAdFullScreenContentOpened = [] {};
    events.onAdImpressionRecorded = [] {};
    events.onAdClicked = [] {};
    // Closed without the reward: no outcome at all; the pending callback is dropped at the next show.
    events.onAdFullScreenContentClosed = _alive.Guard([this] { RequestAndLoadRewardedAd(); });
    // The waiting callback hears false before the replacement ad is requested.
    events.onAdFullScreenContentFailed = _alive.Guard([this](const platform::AdError&) {
        Report(false);
        RequestAndLoadRewardedAd();
    });
    events.onAdPaid = [](const platform::AdValue& value) {
        Logger::Log("Rewarded ad received a paid event. (currency: " + value.currencyCode +
                    ", value: " + std::to_string(value.value));
    };
}

void RewardedAdsScript::Report(bool rewarded) {
    // The member is emptied before the call, so a second event of the same show reports nothing,
    // and a callback that calls ShowAd again does not have its new callback wiped.
    auto callback = std::exchange(_callback, nullptr);
    if (callback) callback(rewarded);
}

void RewardedAdsScript::ShowAd(std::function<void(bool)> callback) {
    _callback = nullptr;
    if (_rewardedAd && _rewardedAd->CanShowAd()) {
        // Stored before Show, so an outcome reported during that call already finds it.
        _callback = std::move(callback);
        _rewardedAd->Show(_alive.Guard([this](const platform::Reward&) { Report(true); }));
        return;
    }
    if (_isLoaded && _network) {
        _callback = std::move(callback);
        _network->Show(_adUnitId, ShowListener(_alive));
        return;
    }
    // Neither source was ready: the caller hears false before ShowAd returns.
    if (callback) callback(false);
}

void RewardedAdsScript::OnAdLoaded(const std::string& placementId) {
    if (placementId == _adUnitId) _isLoaded = true;
}

void RewardedAdsScript::OnAdFailedToLoad(const std::string&, platform::VideoAdsLoadError,
                                         const std::string&) {
    _isLoaded = false;
}

void RewardedAdsScript::OnShowComplete(const std::string& placementId,
                                       platform::VideoAdsShowCompletionState state) {
    // Only a completed view of the current placement earns the reward; any other ending reports
    // false.
    if (placementId == _adUnitId && state == platform::VideoAdsShowCompletionState::Completed) {
        Report(true);
        LoadPlacement();
        return;
    }
    Report(false);
}

void RewardedAdsScript::OnShowFailure(const std::string&, platform::VideoAdsShowError, const std::string&) {
    Report(false);
    LoadPlacement();
}
