// The desktop's advertising service: a banner strip along the bottom of the window that loads after
// a short delay and reports its height in pixels, interstitial and rewarded ads shown as full-screen
// overlays with a countdown and a close button (the rewarded one rewards only when watched to the
// end), and the two mediation adapters' states.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ads_service.hpp"
#include "platform/standins/stand_in_options.hpp"

namespace engine {
class Engine;
}

namespace platform {

class StandInTicker;

class StandInAdsService : public AdsService {
  public:
    StandInAdsService(engine::Engine& engine, StandInTicker& ticker, const StandInOptions& options);

    void SetRaiseAdEventsOnMainThread(bool onMainThread) override;
    void Initialize(std::function<void(const InitializationStatus&)> onComplete) override;
    void SetRequestConfiguration(const RequestConfiguration& configuration) override;
    AdSize GetPortraitAnchoredAdaptiveBannerSizeAtFullWidth() override;
    std::unique_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                 AdPosition position) override;
    void LoadInterstitialAd(const std::string& adUnitId, const AdRequest& request,
                            InterstitialLoadCallback onLoaded) override;
    void LoadRewardedAd(const std::string& adUnitId, const AdRequest& request,
                        RewardedLoadCallback onLoaded) override;
    void SetMediationPartnerCcpaStatus(bool doNotSell) override;
    void SetMediationPartnerGdprStatus(bool consent, const std::string& consentMessageVersion) override;
    void SetVideoNetworkConsentMetaData(const std::string& key, bool value) override;

    // Pixels per density-independent pixel of the current screen.
    float Density() const;
    // The full-width adaptive banner's height on the current screen, in pixels.
    float BannerHeightPixels() const;

  private:
    AdSize AdaptiveBannerSize() const;

    engine::Engine& _engine;
    StandInTicker& _ticker;
    const StandInOptions& _options;
    RequestConfiguration _configuration;
};

}  // namespace platform
