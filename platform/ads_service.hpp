// The advertising service: initialisation with mediation adapters, request configuration, one banner
// view, interstitial and rewarded ads with their full-screen events and paid events.
// Once SetRaiseAdEventsOnMainThread(true) has been called, every callback and event arrives on the main
// thread (the stand-in and the fakes deliver everything there anyway).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class AdapterState { NotReady, Ready };

struct AdapterStatus {
    AdapterState initializationState = AdapterState::NotReady;
    std::string description;
    int latency = 0;
};

// Adapter name -> status, in the order the service reports them.
using AdapterStatusMap = std::vector<std::pair<std::string, AdapterStatus>>;

struct InitializationStatus {
    AdapterStatusMap adapterStatusMap;
};

struct AdError {
    int code = 0;
    std::string message;
};

struct AdValue {
    std::string currencyCode;
    std::int64_t value = 0;  // micros of the currency unit
};

struct Reward {
    std::string type;
    double amount = 0.0;
};

// The service's default request; the game adds nothing to it.
struct AdRequest {};

struct AdSize {
    int width = 0;  // density-independent pixels
    int height = 0;
};

enum class AdPosition { Top, Bottom };

struct RequestConfiguration {
    std::vector<std::string> testDeviceIds;
    std::optional<bool> publisherFirstPartyIdEnabled;
};

// Events of a full-screen ad (interstitial or rewarded). Unset events are skipped.
struct FullScreenAdEvents {
    std::function<void()> onAdFullScreenContentOpened;
    std::function<void()> onAdFullScreenContentClosed;
    std::function<void()> onAdImpressionRecorded;
    std::function<void()> onAdClicked;
    std::function<void(const AdError&)> onAdFullScreenContentFailed;
    std::function<void(const AdValue&)> onAdPaid;
};

class BannerView {
  public:
    virtual ~BannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual float GetHeightInPixels() const = 0;

    std::function<void()> onBannerAdLoaded;
    std::function<void(const AdError&)> onBannerAdLoadFailed;
    std::function<void()> onAdFullScreenContentOpened;
    std::function<void()> onAdFullScreenContentClosed;
};

class InterstitialAd {
  public:
    virtual ~InterstitialAd() = default;
    virtual bool CanShowAd() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;

    FullScreenAdEvents events;
};

class RewardedAd {
  public:
    virtual ~RewardedAd() = default;
    virtual bool CanShowAd() const = 0;
    // onReward runs when the service reports that the reward was earned.
    virtual void Show(std::function<void(const Reward&)> onReward) = 0;
    virtual void Destroy() = 0;

    FullScreenAdEvents events;
};

// A load delivers the ad or an error (never both).
using InterstitialLoadCallback = std::function<void(std::shared_ptr<InterstitialAd>, std::optional<AdError>)>;
using RewardedLoadCallback = std::function<void(std::shared_ptr<RewardedAd>, std::optional<AdError>)>;

class AdsService {
  public:
    virtual ~AdsService() = default;
    virtual void SetRaiseAdEventsOnMainThread(bool onMainThread) = 0;
    virtual void Initialize(std::function<void(const InitializationStatus&)> onComplete) = 0;
    virtual void SetRequestConfiguration(const RequestConfiguration& configuration) = 0;

    // The anchored adaptive banner size for portrait orientation at the full width of the screen.
    virtual AdSize GetPortraitAnchoredAdaptiveBannerSizeAtFullWidth() = 0;
    virtual std::unique_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                         AdPosition position) = 0;

    virtual void LoadInterstitialAd(const std::string& adUnitId, const AdRequest& request,
                                    InterstitialLoadCallback onLoaded) = 0;
    virtual void LoadRewardedAd(const std::string& adUnitId, const AdRequest& request,
                                RewardedLoadCallback onLoaded) = 0;

    // Mediation adapter of the second mediated network.
    virtual void SetMediationPartnerCcpaStatus(bool doNotSell) = 0;
    virtual void SetMediationPartnerGdprStatus(bool consent, const std::string& consentMessageVersion) = 0;
    // Mediation adapter of the video ad network.
    virtual void SetVideoNetworkConsentMetaData(const std::string& key, bool value) = 0;
};

}  // namespace platform
