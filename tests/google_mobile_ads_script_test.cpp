/*
 * Runs the ad component against fake consent and ad services and checks what it asks of them, from
 * the consent update through initialisation to the banner and the interstitial. Answers are set on
 * the fakes first, then InitAds starts the sequence; the fakes answer within that call, so the
 * checks follow at once without advancing a frame. The tests compare the recorded calls, reported
 * heights and log lines with the expected ones.
 */
#include <gtest/gtest.h>

#include "build_settings.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "game/GoogleMobileAdsScript.hpp"
#include "tests/support/fake_services.hpp"

namespace {

using fakes::CallLog;
using platform::AdapterState;
using platform::FormError;

class GoogleMobileAdsScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _previousSink = engine::SetLogSink([this](engine::LogLevel level, const std::string& line) {
            (level == engine::LogLevel::Error ? errors : logs).push_back(line);
        });
    }
    // The sink captures this fixture, so the earlier one goes back before logs and errors are
    // destroyed.
    void TearDown() override { engine::SetLogSink(_previousSink); }

    // The platform is set before the component is added and started, because the choice of ad
    // units depends on it.
    GoogleMobileAdsScript& Make(engine::RuntimePlatform platform = engine::RuntimePlatform::Android) {
        engine.application.platform = platform;
        return engine.CreateElement("AdMob").AddComponent<GoogleMobileAdsScript>(&consent, &ads);
    }
    // Each report is appended, so a height callback that ran twice would leave two entries in
    // heights.
    GoogleMobileAdsScript& Started() {
        auto& script = Make();
        script.InitAds([this](float height) { heights.push_back(height); });
        return script;
    }

    engine::Engine engine;
    fakes::FakeConsentService consent;
    fakes::FakeAdsService ads;
    std::vector<float> heights;
    std::vector<std::string> logs;
    std::vector<std::string> errors;

  private:
    engine::LogSink _previousSink;
};

TEST_F(GoogleMobileAdsScriptTest, WithoutAFormConsentLeadsToInitialisationBannerAndInterstitial) {
    ads.bannerHeight = 168;
    Started();

    const std::string banner = settings::AD_BANNER_ANDROID;
    const std::string interstitial = settings::AD_INTERSTITIAL_ANDROID;
    // The whole list is compared, so an added, missing or moved call fails here. The privacy
    // settings are expected after Initialize and before the first ad is requested.
    EXPECT_EQ(ads.calls, (CallLog{
                             "SetRaiseAdEventsOnMainThread true",
                             "Initialize",
                             "SetRequestConfiguration",
                             "SetMediationPartnerCcpaStatus true",
                             "SetMediationPartnerGdprStatus true v1.0.0",
                             "SetVideoNetworkConsentMetaData privacy.consent true",
                             "CreateBannerView " + banner + " 360x56 bottom",
                             "BannerView.LoadAd",
                             "LoadInterstitialAd " + interstitial,
                         }));
    // The form step is called even when no form is needed; formsShown staying 0 tells that nothing
    // was displayed.
    EXPECT_EQ(consent.calls, (CallLog{"Update", "LoadAndShowConsentFormIfRequired"}));
    EXPECT_EQ(consent.formsShown, 0);

    ASSERT_TRUE(consent.lastParameters);
    EXPECT_FALSE(consent.lastParameters->tagForUnderAgeOfConsent);
    EXPECT_EQ(consent.lastParameters->consentDebugSettings.debugGeography, platform::DebugGeography::EEA);
    const auto& ids = consent.lastParameters->consentDebugSettings.testDeviceHashedIds;
    ASSERT_EQ(ids.size(), 8u);
    EXPECT_EQ(ids.back().size(), 36u);

    ASSERT_EQ(ads.configurations.size(), 1u);
    EXPECT_EQ(ads.configurations[0].publisherFirstPartyIdEnabled, std::optional<bool>(false));
    EXPECT_EQ(ads.configurations[0].testDeviceIds, ids);

    EXPECT_EQ(heights, std::vector<float>{168});
    EXPECT_TRUE(errors.empty());
}

TEST_F(GoogleMobileAdsScriptTest, ARequiredFormIsShownBeforeInitialisation) {
    consent.formRequired = true;
    auto& script = Started();
    EXPECT_EQ(consent.formsShown, 1);
    EXPECT_TRUE(script.bannerView);
}

// Each of these ends the sequence for the run: no ad call after the main-thread switch, no banner,
// no height callback.
TEST_F(GoogleMobileAdsScriptTest, ConsentProblemsStopTheSequence) {
    struct Case {
        const char* name;
        std::optional<FormError> updateError;
        std::optional<FormError> formError;
        bool canRequestAds;
        // Ads not being allowed is an ordinary answer and logs no error; the other two cases log
        // the message of their FormError.
        std::vector<std::string> errorLog;
    };
    const Case cases[] = {
        {"update error", FormError{1, "consent info failed"}, std::nullopt, true, {"consent info failed"}},
        {"form error", std::nullopt, FormError{2, "form failed"}, true, {"form failed"}},
        {"ads not allowed", std::nullopt, std::nullopt, false, {}},
    };
    for (const auto& c : cases) {
        consent = {};
        ads = {};
        heights.clear();
        errors.clear();
        consent.formRequired = true;
        consent.updateError = c.updateError;
        consent.formError = c.formError;
        consent.canRequestAds = c.canRequestAds;

        auto& script = Started();
        // The main-thread switch is made before consent is settled, so it appears in all three
        // cases.
        EXPECT_EQ(ads.calls, CallLog{"SetRaiseAdEventsOnMainThread true"}) << c.name;
        EXPECT_FALSE(script.bannerView) << c.name;
        EXPECT_FALSE(script.IsInterstitialLoaded()) << c.name;
        EXPECT_TRUE(heights.empty()) << c.name;
        EXPECT_EQ(errors, c.errorLog) << c.name;
    }
}

TEST_F(GoogleMobileAdsScriptTest, HeightCallbackRunsOnceAtTheFirstSuccessfulBannerLoad) {
    // The first load fails, so no height is reported until the banner raises its loaded event: 140
    // is passed on, the later 200 is not.
    ads.bannerFill = false;
    auto& script = Started();
    EXPECT_TRUE(heights.empty());
    ads.banner->heightInPixels = 140;
    ads.banner->RaiseLoaded();  // the banner view reloads by itself and succeeds
    ads.banner->heightInPixels = 200;
    ads.banner->RaiseLoaded();
    EXPECT_EQ(heights, std::vector<float>{140});
    EXPECT_FALSE(script._callback_init);
    EXPECT_EQ(ads.banner->loads, 1) << "the component starts no new banner load";
}

TEST_F(GoogleMobileAdsScriptTest, AdapterStatesAreLoggedInMapOrder) {
    // Zeta is listed before alpha so that a sorted log would fail.
    ads.initStatus.adapterStatusMap = {{"zeta.network", {AdapterState::NotReady, "", 0}},
                                       {"alpha.network", {AdapterState::Ready, "", 0}}};
    Started();
    EXPECT_EQ(logs, (std::vector<std::string>{"Adapter: zeta.network not ready.",
                                              "Adapter: alpha.network is initialized."}));
}

TEST_F(GoogleMobileAdsScriptTest, ClosingOrFailingTheShownInterstitialRunsTheCallbackOnceAndReloads) {
    for (bool fails : {false, true}) {
        // A fresh fake sets interstitialLoads back to 0, so the 2 expected below is the load at
        // the start plus the reload.
        ads = {};
        auto& script = Started();
        ASSERT_TRUE(script.IsInterstitialLoaded());
        // Held separately because the component puts a newly loaded ad in interstitialAd once this
        // one has gone.
        auto shown = ads.interstitials.back();

        int calls = 0;
        script.ShowInterstitial([&] { ++calls; });
        EXPECT_EQ(shown->shows, 1);
        EXPECT_EQ(calls, 0) << "not before the ad has gone";

        if (fails)
            shown->FailToShow();
        else
            shown->Close();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(shown->destroyed);
        EXPECT_EQ(ads.interstitialLoads, 2);
        EXPECT_TRUE(script.IsInterstitialLoaded());
        EXPECT_NE(script.interstitialAd, shown);

        shown->Close();  // a stray late event of the old ad
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(GoogleMobileAdsScriptTest, NothingToShowRunsTheCallbackAtOnceAndTriesAnotherLoad) {
    // With no fill the load count is 1 at the start, 2 after the first show and 3 after the
    // second: each failed attempt to show asks for an ad again.
    ads.interstitialFill = false;
    auto& script = Started();
    EXPECT_EQ(ads.interstitialLoads, 1);
    EXPECT_FALSE(script.interstitialAd);

    int calls = 0;
    script.ShowInterstitial([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ads.interstitialLoads, 2);
    script.ShowInterstitial(nullptr);  // no callback given: nothing to run
    EXPECT_EQ(ads.interstitialLoads, 3);
}

TEST_F(GoogleMobileAdsScriptTest, PrivacyOptions) {
    using Status = platform::PrivacyOptionsRequirementStatus;
    // InitAds is not called: the privacy options work without the ad sequence having run.
    auto& script = Make();
    for (auto [status, required] : {std::pair{Status::Unknown, false}, std::pair{Status::NotRequired, false},
                                    std::pair{Status::Required, true}}) {
        consent.privacyStatus = status;
        EXPECT_EQ(script.IsPrivacyOptionRequired(), required);
    }

    script.ShowPrivacyOptionsForm();
    EXPECT_TRUE(errors.empty());
    consent.privacyFormError = FormError{7, "form unavailable"};
    script.ShowPrivacyOptionsForm();
    EXPECT_EQ(errors,
              std::vector<std::string>{"Error showing privacy options form with error: form unavailable"});
}

TEST_F(GoogleMobileAdsScriptTest, IPhoneUsesItsOwnAdUnits) {
    // A null height callback is accepted although the banner loads.
    Make(engine::RuntimePlatform::IPhone).InitAds(nullptr);
    EXPECT_NE(std::find(ads.calls.begin(), ads.calls.end(),
                        std::string("LoadInterstitialAd ") + settings::AD_INTERSTITIAL_IOS),
              ads.calls.end());
    // Index 6 is the banner creation, after the six set-up calls listed in the first test; a call
    // added before it shifts the index. With a start position of 0, rfind tests for a prefix, so
    // the size and place after the ad unit are not compared.
    EXPECT_EQ(ads.calls[6].rfind(std::string("CreateBannerView ") + settings::AD_BANNER_IOS, 0), 0u);
}

}  // namespace
