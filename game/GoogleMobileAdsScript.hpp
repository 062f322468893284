// Brings advertising up: consent first, then the advertising service with its mediation partners,
// one adaptive banner at the bottom of the screen and one interstitial kept loaded.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "game/AliveToken.hpp"
#include "platform/ads_service.hpp"
#include "platform/consent_service.hpp"
#include "platform/services.hpp"

class GoogleMobileAdsScript : public engine::Component {
  public:
    GoogleMobileAdsScript(platform::ConsentService* consent, platform::AdsService* ads);
    explicit GoogleMobileAdsScript(const platform::Services& services)
        : GoogleMobileAdsScript(services.consent, services.ads) {}

    std::unique_ptr<platform::BannerView> bannerView;
    std::shared_ptr<platform::InterstitialAd> interstitialAd;
    std::function<void()> _callback_interstitial;
    std::function<void(float)> _callback_init;
    std::vector<std::string> testDeviceIds;

    bool IsInterstitialLoaded() const;

    // callback receives the banner's height in pixels at its first successful load.
    void InitAds(std::function<void(float)> callback);
    void OnConsentInfoUpdated(std::optional<platform::FormError> error);
    void InitializeAdMob();
    void ShowPrivacyOptionsForm();
    bool IsPrivacyOptionRequired() const;
    void RequestBanner();
    void RequestAndLoadInterstitialAd();
    // callback runs once the interstitial has gone, or at once when none can be shown.
    void ShowInterstitial(std::function<void()> callback);

    void HandleAdLoaded();
    void HandleAdFailedToLoad(const platform::AdError& error);
    void HandleAdOpened();
    void HandleAdClosed();

  private:
    void OnConsentFormDismissed(std::optional<platform::FormError> error);
    void OnAdsInitialized(const platform::InitializationStatus& status);
    void OnInterstitialLoaded(std::shared_ptr<platform::InterstitialAd> ad,
                              std::optional<platform::AdError> error);
    void OnInterstitialGone();
    bool OnIPhone() const;

    platform::ConsentService* _consent;
    platform::AdsService* _ads;
    AliveToken _alive;
};
