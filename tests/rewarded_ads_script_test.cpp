/*
 * Drives one button's rewarded-ad component through two fake ad sources and checks what its
 * callback reports and how often each source is asked to load. The fixture builds the engine, the
 * fakes and the component and loads once; a test then shows an ad, raises an event on a fake and
 * reads the recorded outcomes and load counters. When both sources are filled, the advertising
 * service's ad is shown and the video network stays idle. Fill is decided before that first load,
 * so a fake changed later affects the reloads.
 */
#include <gtest/gtest.h>

#include "build_settings.hpp"
#include "engine/engine.hpp"
#include "game/RewardedAdsScript.hpp"
#include "tests/support/fake_services.hpp"

namespace {

using fakes::FakeAdsService;
using fakes::FakeVideoAdsNetwork;
using platform::VideoAdsShowCompletionState;

// One free-credits button with its freshly added component, as the screen makes it.
struct Fixture {
    Fixture(bool rewardedFill, bool videoFill,
            engine::RuntimePlatform platform = engine::RuntimePlatform::Android) {
        // Set before the component is added and loads, because the placement it asks for depends
        // on the platform.
        engine.application.platform = platform;
        ads.rewardedFill = rewardedFill;
        network.loadOutcome =
            videoFill ? FakeVideoAdsNetwork::Outcome::Succeed : FakeVideoAdsNetwork::Outcome::Fail;
        script = &engine.CreateElement("VideoButton").AddComponent<RewardedAdsScript>(&ads, &network);
        // Counts as one load on each source, so in the expected counts 1 means no reload and 2
        // means one reload.
        script->LoadAd();
    }
    void Show() {
        // The callback holds a pointer to this fixture, so the fixture must stay in place and
        // alive while an ad can still report.
        script->ShowAd([this](bool rewarded) { outcomes.push_back(rewarded); });
    }

    engine::Engine engine;
    FakeAdsService ads;
    FakeVideoAdsNetwork network;
    RewardedAdsScript* script = nullptr;
    // A list rather than a flag, so that a callback that never ran (empty) and one that ran twice
    // (two entries) both show up.
    std::vector<bool> outcomes;
};

struct ShowCase {
    const char* name;
    bool rewardedFill;
    bool videoFill;
    void (*act)(Fixture&);
    std::vector<bool> outcomes;
    int rewardedLoads;   // advertising service loads after the case
    int placementLoads;  // video network loads of the placement after the case
};

void Nothing(Fixture&) {}
void EarnAndClose(Fixture& f) {
    // back() is the most recently loaded ad and needs a non-empty list, so the rewarded actions
    // are paired with cases where the advertising service fills.
    f.ads.rewardeds.back()->EarnReward();
    f.ads.rewardeds.back()->Close();
}
void CloseWithoutReward(Fixture& f) {
    f.ads.rewardeds.back()->Close();
}
void FailRewarded(Fixture& f) {
    f.ads.rewardeds.back()->FailToShow();
}
void CompleteVideo(Fixture& f) {
    f.network.CompleteShow(VideoAdsShowCompletionState::Completed);
}
void SkipVideo(Fixture& f) {
    f.network.CompleteShow(VideoAdsShowCompletionState::Skipped);
}
void CompleteOtherPlacement(Fixture& f) {
    // A completion under another placement's name must not pay: the table expects false and no
    // reload.
    f.network.CompleteShow(VideoAdsShowCompletionState::Completed, "Android_Interstitial");
}
void FailVideo(Fixture& f) {
    f.network.FailShow();
}

TEST(RewardedAdsScript, ShowOutcomes) {
    // A rewarded ad is loaded again after a close, with or without the reward, and after a failed
    // show. The video placement is loaded again after a completed or failed show, but not after a
    // skipped one.
    const ShowCase cases[] = {
        {"both loaded: the rewarded ad, reward then close", true, true, EarnAndClose, {true}, 2, 1},
        {"rewarded ad closed without the reward: no call at all", true, true, CloseWithoutReward, {}, 2, 1},
        {"rewarded ad fails to show", true, false, FailRewarded, {false}, 2, 1},
        {"only the video: completed", false, true, CompleteVideo, {true}, 1, 2},
        {"only the video: skipped", false, true, SkipVideo, {false}, 1, 1},
        {"only the video: another placement completes", false, true, CompleteOtherPlacement, {false}, 1, 1},
        {"only the video: fails to show", false, true, FailVideo, {false}, 1, 2},
        {"neither: false at once", false, false, Nothing, {false}, 1, 1},
    };
    for (const auto& c : cases) {
        Fixture f(c.rewardedFill, c.videoFill);
        f.Show();
        c.act(f);
        EXPECT_EQ(f.outcomes, c.outcomes) << c.name;
        EXPECT_EQ(f.ads.rewardedLoads, c.rewardedLoads) << c.name;
        EXPECT_EQ(f.network.LoadCount("Android_Rewarded"), c.placementLoads) << c.name;
    }
}

TEST(RewardedAdsScript, TheAdvertisingServiceIsPreferredWhenBothCanShow) {
    Fixture f(true, true);
    ASSERT_TRUE(f.script->IsLoaded());
    f.Show();
    EXPECT_EQ(f.ads.rewardeds.back()->shows, 1);
    EXPECT_TRUE(f.network.shownPlacement.empty());
}

TEST(RewardedAdsScript, IsLoadedStaysTrueAfterACompletedVideoBeforeTheReloadEnds) {
    Fixture f(false, true);
    // Set after the fixture's own load has succeeded, so the placement is ready to show and only
    // the reload hangs.
    f.network.loadOutcome = FakeVideoAdsNetwork::Outcome::Pending;
    f.Show();
    CompleteVideo(f);
    EXPECT_EQ(f.network.LoadCount("Android_Rewarded"), 2);
    EXPECT_TRUE(f.script->IsLoaded());
    f.network.FinishLoad("Android_Rewarded", false);
    EXPECT_FALSE(f.script->IsLoaded());
}

TEST(RewardedAdsScript, ACallbackLeftByAnUnrewardedCloseIsDroppedAtTheNextShow) {
    Fixture f(true, false);
    std::vector<int> firstCalls;
    f.script->ShowAd([&](bool) { firstCalls.push_back(1); });
    f.ads.rewardeds.back()->Close();
    f.Show();
    // back() is now the second ad, loaded when the first one closed. The reward alone must run the
    // callback; no close follows here.
    f.ads.rewardeds.back()->EarnReward();
    EXPECT_TRUE(firstCalls.empty());
    EXPECT_EQ(f.outcomes, std::vector<bool>{true});
}

TEST(RewardedAdsScript, IPhoneUsesItsPlacement) {
    Fixture f(false, true, engine::RuntimePlatform::IPhone);
    EXPECT_EQ(f.script->_adUnitId, "iOS_Rewarded");
    EXPECT_EQ(f.network.LoadCount("iOS_Rewarded"), 1);
    EXPECT_EQ(f.ads.calls.back(), std::string("LoadRewardedAd ") + settings::AD_REWARDED_IOS);
}

// The button and its component go with the popup while an ad may still be on screen.
TEST(RewardedAdsScript, EventsAfterTheButtonIsGoneAreDropped) {
    for (bool video : {false, true}) {
        Fixture f(!video, video);
        f.Show();
        // The fakes belong to the fixture and outlive the button, so they can still raise events.
        // The script pointer dangles from here on and must not be used again.
        f.engine.DestroyImmediate(f.script->element());
        if (video)
            CompleteVideo(f);
        else
            EarnAndClose(f);
        EXPECT_TRUE(f.outcomes.empty());
    }
}

}  // namespace
