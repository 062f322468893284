/*
 * Runs the advertising start-up as a chain in which each step is begun by the previous one's
 * callback: consent update, consent form, service initialization, then the banner and interstitial
 * requests. A consent error ends the chain, so no ads are requested by it. Afterwards the
 * interstitial goes round in a loop: it is loaded, shown, and replaced once it has closed or
 * failed to show. Two stored callbacks link this to the game, one for the first banner height and
 * one for the end of an interstitial, and each is emptied before it runs.
 */
#include "game/GoogleMobileAdsScript.hpp"

#include <sstream>

#include "build_settings.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "game/Logger.hpp"

namespace {

// Splits at commas and drops empty pieces: "a,,b" gives a and b, and an empty text gives an empty
// list. Spaces are kept as part of an id.
std::vector<std::string> SplitIds(const std::string& text) {
    std::vector<std::string> ids;
    std::stringstream in(text);
    for (std::string id; std::getline(in, id, ',');)
        if (!id.empty()) ids.push_back(id);
    return ids;
}

}  // namespace

// Only stores the pointers, either of which may be null; nothing is requested until InitAds.
GoogleMobileAdsScript::GoogleMobileAdsScript(platform::ConsentService* consent, platform::AdsService* ads)
    : testDeviceIds(SplitIds(settings::TEST_DEVICE_IDS)), _consent(consent), _ads(ads) {}

bool GoogleMobileAdsScript::OnIPhone() const {
    return engine().application.platform == engine::RuntimePlatform::IPhone;
}

bool GoogleMobileAdsScript::IsInterstitialLoaded() const {
    return interstitialAd && interstitialAd->CanShowAd();
}

// Without both services it returns after storing the callback, which then does not run. The caller
// must not wait for it.
void GoogleMobileAdsScript::InitAds(std::function<void(float)> callback) {
    _callback_init = std::move(callback);
    if (!_ads || !_consent) return;
    // Asked for before any request is made, as the handlers below change this object's state and
    // call back into the game.
    _ads->SetRaiseAdEventsOnMainThread(true);

    platform::ConsentRequestParameters parameters;
    parameters.tagForUnderAgeOfConsent = false;
    parameters.consentDebugSettings.debugGeography = platform::DebugGeography::EEA;
    parameters.consentDebugSettings.testDeviceHashedIds = testDeviceIds;
    _consent->Update(parameters,
                     _alive.Guard([this](std::optional<platform::FormError> e) { OnConsentInfoUpdated(e); }));
}

// On an error the chain stops here: the game goes on without ads and the banner callback is not
// run.
void GoogleMobileAdsScript::OnConsentInfoUpdated(std::optional<platform::FormError> error) {
    if (error) {
        engine::LogError(error->message);
        return;
    }
    _consent->LoadAndShowConsentFormIfRequired(
        _alive.Guard([this](std::optional<platform::FormError> e) { OnConsentFormDismissed(e); }));
}

void GoogleMobileAdsScript::OnConsentFormDismissed(std::optional<platform::FormError> error) {
    if (error) {
        engine::LogError(error->message);
        return;
    }
    // A form that closed without error is not yet permission; the service's own answer decides
    // whether ads start.
    if (_consent->CanRequestAds()) InitializeAdMob();
}

void GoogleMobileAdsScript::InitializeAdMob() {
    _ads->Initialize(_alive.Guard([this](const platform::InitializationStatus& s) { OnAdsInitialized(s); }));
}

// The request configuration and the mediation partners' flags are set before the two requests at
// the end, so that the first ads are already requested under them.
void GoogleMobileAdsScript::OnAdsInitialized(const platform::InitializationStatus& status) {
    platform::RequestConfiguration configuration;
    configuration.publisherFirstPartyIdEnabled = false;
    configuration.testDeviceIds = testDeviceIds;
    _ads->SetRequestConfiguration(configuration);

    // The adapters' states are only logged; one that is not ready does not hold up the requests.
    for (const auto& [name, adapter] : status.adapterStatusMap) {
        if (adapter.initializationState == platform::AdapterState::NotReady)
            engine::LogVerbose("Adapter: " + name + " not ready.");
        else
            engine::LogVerbose("Adapter: " + name + " is initialized.");
    }

    _ads->SetMediationPartnerCcpaStatus(true);
    _ads->SetMediationPartnerGdprStatus(true, "v1.0.0");
    _ads->SetVideoNetworkConsentMetaData("privacy.consent", true);

    RequestBanner();
    RequestAndLoadInterstitialAd();
}

void GoogleMobileAdsScript::RequestBanner() {
    const platform::AdSize size = _ads->GetPortraitAnchoredAdaptiveBannerSizeAtFullWidth();
    // Any platform other than iPhone gets the Android id.
    bannerView = _ads->CreateBannerView(OnIPhone() ? settings::AD_BANNER_IOS : settings::AD_BANNER_ANDROID,
                                        size, platform::AdPosition::Bottom);
    if (!bannerView) return;
    // The handlers are attached before LoadAd, so no result can arrive unheard.
    bannerView->onBannerAdLoaded = _alive.Guard([this] { HandleAdLoaded(); });
    bannerView->onBannerAdLoadFailed =
        _alive.Guard([this](const platform::AdError& e) { HandleAdFailedToLoad(e); });
    bannerView->onAdFullScreenContentOpened = _alive.Guard([this] { HandleAdOpened(); });
    bannerView->onAdFullScreenContentClosed = _alive.Guard([this] { HandleAdClosed(); });
    bannerView->LoadAd(platform::AdRequest{});
}

void GoogleMobileAdsScript::HandleAdLoaded() {
    if (!_callback_init || !bannerView) return;
    // Emptied before the call, so the height is reported once: a later load of the same banner
    // finds no callback and returns above.
    auto callback = std::exchange(_callback_init, nullptr);
    callback(bannerView->GetHeightInPixels());
}

// A failed load leaves _callback_init stored, so a later successful one can still report the
// height.
void GoogleMobileAdsScript::HandleAdFailedToLoad(const platform::AdError&) {}
void GoogleMobileAdsScript::HandleAdOpened() {}
void GoogleMobileAdsScript::HandleAdClosed() {}

// Lets go of the current ad before asking for the next, so IsInterstitialLoaded is false until the
// new one arrives.
void GoogleMobileAdsScript::RequestAndLoadInterstitialAd() {
    if (interstitialAd) {
        interstitialAd->Destroy();
        interstitialAd.reset();
    }
    if (!_ads) return;
    _ads->LoadInterstitialAd(OnIPhone() ? settings::AD_INTERSTITIAL_IOS : settings::AD_INTERSTITIAL_ANDROID,
                             platform::AdRequest{},
                             _alive.Guard([this](std::shared_ptr<platform::InterstitialAd> ad,
                                                 std::optional<platform::AdError> error) {
                                 OnInterstitialLoaded(std::move(ad), std::move(error));
                             }));
}

void GoogleMobileAdsScript::OnInterstitialLoaded(std::shared_ptr<platform::InterstitialAd> ad,
                                                 std::optional<platform::AdError> error) {
    // A failed load is not retried here; the next ShowInterstitial finds no ad and asks for a new
    // one.
    if (!ad || error) return;
    interstitialAd = ad;
    auto& events = ad->events;
    events.onAdFullScreenContentOpened = [] {};
    events.onAdImpressionRecorded = [] {};
    events.onAdClicked = [] {};
    // Closing and failing to show end the same way, so the game's callback runs in both cases and
    // play cannot hang on an ad that never appeared.
    events.onAdFullScreenContentClosed = _alive.Guard([this] { OnInterstitialGone(); });
    events.onAdFullScreenContentFailed =
        _alive.Guard([this](const platform::AdError&) { OnInterstitialGone(); });
    events.onAdPaid = [](const platform::AdValue& value) {
        Logger::Log("Interstitial ad received a paid event. (currency: " + value.currencyCode +
                    ", value: " + std::to_string(value.value));
    };
}

void GoogleMobileAdsScript::OnInterstitialGone() {
    // The ad raised this event; it must outlive the reload below, which lets go of it.
    const auto raisedBy = interstitialAd;
    // Taken out before it runs, so it runs once, and a callback that calls ShowInterstitial can
    // store a new one without losing it here.
    auto callback = std::exchange(_callback_interstitial, nullptr);
    if (callback) callback();
    RequestAndLoadInterstitialAd();
}

void GoogleMobileAdsScript::ShowInterstitial(std::function<void()> callback) {
    // A callback left from an earlier call is dropped without being run.
    _callback_interstitial = nullptr;
    if (IsInterstitialLoaded()) {
        // Stored before Show, because the ad's events look for it there.
        _callback_interstitial = std::move(callback);
        interstitialAd->Show();
        return;
    }
    if (callback) callback();
    RequestAndLoadInterstitialAd();
}

void GoogleMobileAdsScript::ShowPrivacyOptionsForm() {
    if (!_consent) return;
    // The lambda captures nothing of this object, so it needs no guard.
    _consent->ShowPrivacyOptionsForm([](std::optional<platform::FormError> error) {
        if (error) engine::LogError("Error showing privacy options form with error: " + error->message);
    });
}

bool GoogleMobileAdsScript::IsPrivacyOptionRequired() const {
    return _consent && _consent->GetPrivacyOptionsRequirementStatus() ==
                           platform::PrivacyOptionsRequirementStatus::Required;
}
