/*
 * Checks which ad appears between two screens and when the caller's callback runs. A Scene joins
 * the real ad components to scripted fakes and starts their loads while it is being constructed,
 * so a test picks the outcomes through the constructor's arguments. The tests then ask for an ad
 * and read the callback counters and what the fakes recorded.
 */
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "game/AdBetweenScreens.hpp"
#include "game/GoogleMobileAdsScript.hpp"
#include "game/VideoAdsScript.hpp"
#include "tests/support/fake_services.hpp"

namespace {

using fakes::FakeVideoAdsNetwork;

// The two scene components as Game starts them, over scripted fakes.
struct Scene {
    // The fakes get their outcomes before the components are initialised, because initialising
    // leads to the first loads. The callbacks capture this, so a Scene must stay where it was
    // built.
    explicit Scene(bool consentError, bool interstitialFill, bool videoFill) {
        consent.updateError =
            consentError ? std::optional(platform::FormError{1, "no consent info"}) : std::nullopt;
        ads.interstitialFill = interstitialFill;
        network.loadOutcome =
            videoFill ? FakeVideoAdsNetwork::Outcome::Succeed : FakeVideoAdsNetwork::Outcome::Fail;
        auto& e = engine.CreateElement("Game");
        adMob = &e.AddComponent<GoogleMobileAdsScript>(&consent, &ads);
        videoAds = &e.AddComponent<VideoAdsScript>(&network);
        adMob->InitAds([this](float) { ++heightCalls; });
        // Loading waits for the initialisation callback, so the network is ready when the load is
        // requested.
        videoAds->InitializeAds([this] { videoAds->LoadAd(); });
    }
    void Show() {
        ShowAdBetweenScreens(adMob, videoAds, [this] { ++callbacks; });
    }

    engine::Engine engine;
    fakes::FakeConsentService consent;
    fakes::FakeAdsService ads;
    FakeVideoAdsNetwork network;
    GoogleMobileAdsScript* adMob = nullptr;
    VideoAdsScript* videoAds = nullptr;
    int heightCalls = 0;
    int callbacks = 0;
};

TEST(AdBetweenScreens, PrefersTheInterstitialThenTheVideoThenNothing) {
    enum class Shown { Nothing, Interstitial, Video };
    struct Case {
        const char* name;
        bool consentError, interstitialFill, videoFill;
        Shown shown;
        // 0 when an ad is open and the callback waits for its end; 1 when nothing could be shown
        // and the callback ran within Show.
        int callbacksAtOnce;  // before anything is closed
    };
    const Case cases[] = {
        {"interstitial loaded", false, true, true, Shown::Interstitial, 0},
        {"no interstitial, video loaded", false, false, true, Shown::Video, 0},
        {"consent error, video loaded", true, true, true, Shown::Video, 0},
        {"consent error, no video", true, true, false, Shown::Nothing, 1},
        {"neither", false, false, false, Shown::Nothing, 1},
    };
    for (const auto& c : cases) {
        Scene s(c.consentError, c.interstitialFill, c.videoFill);
        s.Show();
        EXPECT_EQ(s.callbacks, c.callbacksAtOnce) << c.name;
        // Show has to be the last call recorded, so a further call to the ads service after it
        // would fail the interstitial row.
        const bool interstitialShown = !s.ads.calls.empty() && s.ads.calls.back() == "InterstitialAd.Show";
        const bool videoShown = s.network.shownPlacement == "Android_Interstitial";
        EXPECT_EQ(interstitialShown, c.shown == Shown::Interstitial) << c.name;
        EXPECT_EQ(videoShown, c.shown == Shown::Video) << c.name;
        // The height callback is expected once per scene, and not at all after a consent error,
        // even where the interstitial has fill.
        EXPECT_EQ(s.heightCalls, c.consentError ? 0 : 1) << c.name;
    }
}

TEST(AdBetweenScreens, AVideoInPlaceOfTheInterstitialRunsTheCallbackWhenItEndsOrFails) {
    for (bool fails : {false, true}) {
        // The consent error and the missing fill rule out the interstitial, so the loaded video is
        // what opens.
        Scene s(true, false, true);
        s.Show();
        EXPECT_EQ(s.callbacks, 0);
        if (fails)
            s.network.FailShow();
        else
            s.network.CompleteShow(platform::VideoAdsShowCompletionState::Completed);
        EXPECT_EQ(s.callbacks, 1);
    }
}

TEST(AdBetweenScreens, AfterAFailedInterstitialLoadNoNewLoadIsEverStarted) {
    Scene s(false, false, false);
    // The single load is the one started during construction. Three shows then give three
    // callbacks while the count stays at 1, so showing does not retry.
    ASSERT_EQ(s.ads.interstitialLoads, 1);
    for (int i = 0; i < 3; ++i) s.Show();
    EXPECT_EQ(s.callbacks, 3);
    EXPECT_EQ(s.ads.interstitialLoads, 1);
}

TEST(AdBetweenScreens, NoCallbackGivenAndNothingToShowDoesNothing) {
    Scene s(false, false, false);
    ShowAdBetweenScreens(s.adMob, s.videoAds, nullptr);
    // Missing components and a null callback must be tolerated together; getting past this call
    // without a crash is part of the test.
    ShowAdBetweenScreens(nullptr, nullptr, nullptr);
    EXPECT_EQ(s.ads.interstitialLoads, 1);
}

}  // namespace
