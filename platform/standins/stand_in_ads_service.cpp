/*
 * Simulates mobile advertising on the desktop: a load waits on the ticker, then reports "No fill"
 * or hands back a banner, interstitial or rewarded ad. A banner is an element pinned to the bottom
 * of the camera's view and sized by the service; a full-screen ad opens an overlay and turns its
 * callbacks into ad events. Both keep references to the engine, ticker and options, which must
 * outlive them. adsFill is read when the wait ends, so a change made meanwhile counts.
 */
#include "platform/standins/stand_in_ads_service.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "platform/standins/stand_in_overlay.hpp"
#include "platform/standins/stand_in_ticker.hpp"

namespace platform {

namespace {

template <class F, class... A>
void Raise(const F& f, A&&... args) {
    auto copy = f;  // the handler may replace itself
    if (copy) copy(std::forward<A>(args)...);
}

// The strip stays along the bottom of the safe area at the full width whatever the screen becomes, as
// tall as a banner made for the new width would be (an app reloads its adaptive banner when the phone
// turns).
class BannerStrip : public engine::Component {
  public:
    explicit BannerStrip(const StandInAdsService& ads) : _ads(ads) {}
    void OnScreenChange() override { LayOut(); }

    void LayOut() {
        auto& eng = element().engine();
        // World units per screen pixel: orthographicSize is half the visible height, so 5 over
        // 1000 pixels gives 0.01. The floor of 1 avoids dividing by zero while the window has no
        // height.
        const float unitsPerPixel =
            2.0f * eng.camera.orthographicSize / float(std::max(1, eng.screen.height));
        auto& strip = element();
        strip.size = {eng.screen.width * unitsPerPixel, _ads.BannerHeightPixels() * unitsPerPixel};
        // Above the bottom inset (a home indicator, a rounded corner), as a phone's anchored banner is.
        const float inset = std::max(0.0f, eng.screen.safeArea.y) * unitsPerPixel;
        // The view's lower edge is at -orthographicSize and the position is the strip's centre,
        // hence the half height. With size 5, an inset of 0.3 and a strip 1 high, y is -5 + 0.3 +
        // 0.5 = -4.2.
        strip.localPosition = {0, -eng.camera.orthographicSize + inset + strip.size.y / 2};
        for (auto& label : strip.children()) {
            label->size = strip.size;
            if (auto* text = label->text())
                text->fontSize = std::max(10, static_cast<int>(strip.size.y * 0.4f));
        }
    }

  private:
    const StandInAdsService& _ads;
};

class StandInBannerView : public BannerView {
  public:
    StandInBannerView(engine::Engine& engine, StandInTicker& ticker, const StandInOptions& options,
                      const StandInAdsService& ads)
        : _engine(engine), _ticker(ticker), _options(options), _ads(ads) {}

    void LoadAd(const AdRequest&) override {
        std::weak_ptr<int> alive = _alive;
        // The view may be destroyed during the delay. _alive dies with it, so the weak pointer
        // must be checked before anything is reached through this.
        _ticker.After(_options.bannerDelay, [this, alive] {
            if (alive.expired()) return;
            if (!_options.adsFill) return Raise(onBannerAdLoadFailed, AdError{3, "No fill"});
            ShowStrip();
            Raise(onBannerAdLoaded);
        });
    }
    float GetHeightInPixels() const override { return _ads.BannerHeightPixels(); }

  private:
    void ShowStrip() {
        // A second load keeps the strip already there and still raises onBannerAdLoaded.
        if (_strip) return;
        auto& strip = _engine.CreateElement("banner");
        strip.AddImage().color = engine::Color{0.93f, 0.93f, 0.9f, 1};
        auto& label = _engine.CreateElement("Label");
        label.SetParent(&strip);
        auto& text = label.AddText();
        text.font = _engine.resources().LoadFont("Fonts/Exo2-Bold");
        text.text = "TEST AD · BANNER";
        text.color = engine::Color{0.2f, 0.2f, 0.25f, 1};
        text.alignment = engine::TextAnchor::MiddleCenter;
        // LayOut comes last because it sizes the label through the strip's children; later calls
        // come from OnScreenChange.
        strip.AddComponent<BannerStrip>(_ads).LayOut();
        _strip = strip.handle();
    }

    engine::Engine& _engine;
    StandInTicker& _ticker;
    const StandInOptions& _options;
    const StandInAdsService& _ads;
    engine::ElementHandle _strip;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

// What an interstitial and a rewarded ad share: the overlay, the events, the spent state.
template <class Base>
class StandInFullScreenAd : public Base, public std::enable_shared_from_this<StandInFullScreenAd<Base>> {
  public:
    StandInFullScreenAd(engine::Engine& engine, StandInTicker& ticker, const StandInOptions& options,
                        std::string name)
        : _engine(engine), _ticker(ticker), _options(options), _name(std::move(name)) {}

    // An ad shows once: _spent is set when Present goes ahead, _destroyed by Destroy, and neither
    // is cleared again.
    bool CanShowAd() const override { return !_spent && !_destroyed; }
    void Destroy() override { _destroyed = true; }

  protected:
    // An empty onReward marks an interstitial and picks its texts. The callbacks hold self, so the
    // ad lives as long as they do even if the caller drops its pointer; shared_from_this needs the
    // ad to be owned by a shared_ptr, as the Load methods make it.
    void Present(std::function<void()> onReward) {
        auto self = this->shared_from_this();
        // A simulated failure leaves _spent unset, so CanShowAd stays true and a later Show can
        // succeed once adsShowFails is off.
        if (!CanShowAd() || _options.adsShowFails) {
            _ticker.After(0, [self] {
                Raise(self->events.onAdFullScreenContentFailed, AdError{1, "Show failed"});
            });
            return;
        }
        // Set before the overlay and the events, so a handler that calls Show again gets the
        // failure event rather than a second overlay.
        _spent = true;
        StandInOverlay::Options o;
        o.name = _name;
        o.title = onReward ? "REWARDED TEST AD" : "TEST AD";
        o.body = onReward ? "Watch to the end to earn the reward." : "An ad between screens.";
        o.countdown = _options.adSeconds;
        if (onReward) o.endText = "Reward earned";
        o.onCountdownEnd = [self, onReward] {
            if (onReward) onReward();
        };
        o.onClosed = [self](bool) { Raise(self->events.onAdFullScreenContentClosed); };
        StandInOverlay::Open(_engine, std::move(o));
        Raise(this->events.onAdFullScreenContentOpened);
        Raise(this->events.onAdImpressionRecorded);
        Raise(this->events.onAdPaid, AdValue{"USD", 1000});
    }

    engine::Engine& _engine;
    StandInTicker& _ticker;
    const StandInOptions& _options;
    std::string _name;
    bool _spent = false;
    bool _destroyed = false;
};

class StandInInterstitialAd : public StandInFullScreenAd<InterstitialAd> {
  public:
    using StandInFullScreenAd::StandInFullScreenAd;
    void Show() override { Present(nullptr); }
};

class StandInRewardedAd : public StandInFullScreenAd<RewardedAd> {
  public:
    using StandInFullScreenAd::StandInFullScreenAd;
    // The wrapper is never empty, so the ad keeps its rewarded title and text even when the caller
    // passes no callback.
    void Show(std::function<void(const Reward&)> onReward) override {
        Present([onReward] {
            if (onReward) onReward(Reward{"credits", 1});
        });
    }
};

}  // namespace

StandInAdsService::StandInAdsService(engine::Engine& engine, StandInTicker& ticker,
                                     const StandInOptions& options)
    : _engine(engine), _ticker(ticker), _options(options) {}

void StandInAdsService::SetRaiseAdEventsOnMainThread(bool) {}  // everything here runs on the main thread

void StandInAdsService::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
    InitializationStatus status;
    const auto state = _options.adaptersReady ? AdapterState::Ready : AdapterState::NotReady;
    status.adapterStatusMap = {{"StandInPartnerNetworkAdapter", {state, "stand-in", 0}},
                               {"StandInVideoNetworkAdapter", {state, "stand-in", 0}}};
    _ticker.After(0.2f, [onComplete, status] {
        if (onComplete) onComplete(status);
    });
}

void StandInAdsService::SetRequestConfiguration(const RequestConfiguration& configuration) {
    _configuration = configuration;
}

// Density 1 is 160 dpi, so 480 dpi gives 3. When the dpi is unknown the screen counts as 360 units
// wide: 1080 pixels also give 3, and a narrow window gets at least 1.
float StandInAdsService::Density() const {
    return _engine.screen.dpi > 0 ? _engine.screen.dpi / 160.0f
                                  : std::max(1.0f, _engine.screen.width / 360.0f);
}

AdSize StandInAdsService::AdaptiveBannerSize() const {
    // By width, but never more than 15 % of the screen's height (nor less than 50): a phone on its side
    // keeps most of its short height for the game.
    const int width = static_cast<int>(std::lround(_engine.screen.width / Density()));
    // A 1080 by 1920 screen at density 3 is 360 wide and gets 50. Turned, it is 640 wide, which
    // asks for 60, but 15 % of 1080 / 3 is 54, so 54 wins.
    const int tallest = std::max(50, static_cast<int>(0.15f * _engine.screen.height / Density()));
    return AdSize{width, std::min(width < 400 ? 50 : width < 720 ? 60 : 90, tallest)};
}

AdSize StandInAdsService::GetPortraitAnchoredAdaptiveBannerSizeAtFullWidth() {
    return AdaptiveBannerSize();
}

// AdSize is in density-independent units, so it is scaled back to pixels: 50 at density 2.625 is
// 131.25, rounded to 131.
float StandInAdsService::BannerHeightPixels() const {
    return std::round(AdaptiveBannerSize().height * Density());
}

// The requested size and position are ignored: BannerStrip works both out from the current screen.
std::unique_ptr<BannerView> StandInAdsService::CreateBannerView(const std::string&, AdSize, AdPosition) {
    return std::make_unique<StandInBannerView>(_engine, _ticker, _options, *this);
}

void StandInAdsService::LoadInterstitialAd(const std::string&, const AdRequest&,
                                           InterstitialLoadCallback onLoaded) {
    // The callback gets either a null ad with an error or an ad with no error. The lambda captures
    // this, so the service must still exist when the delay ends.
    _ticker.After(_options.loadDelay, [this, onLoaded] {
        if (!onLoaded) return;
        if (!_options.adsFill) return onLoaded(nullptr, AdError{3, "No fill"});
        onLoaded(std::make_shared<StandInInterstitialAd>(_engine, _ticker, _options, "interstitial"),
                 std::nullopt);
    });
}

void StandInAdsService::LoadRewardedAd(const std::string&, const AdRequest&, RewardedLoadCallback onLoaded) {
    _ticker.After(_options.loadDelay, [this, onLoaded] {
        if (!onLoaded) return;
        if (!_options.adsFill) return onLoaded(nullptr, AdError{3, "No fill"});
        onLoaded(std::make_shared<StandInRewardedAd>(_engine, _ticker, _options, "rewarded"), std::nullopt);
    });
}

void StandInAdsService::SetMediationPartnerCcpaStatus(bool) {}
void StandInAdsService::SetMediationPartnerGdprStatus(bool, const std::string&) {}
void StandInAdsService::SetVideoNetworkConsentMetaData(const std::string&, bool) {}

}  // namespace platform
