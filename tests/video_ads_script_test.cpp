/*
 * Drives VideoAdsScript against a fake ads network whose initialise, load and show outcomes the
 * tests choose or hold pending. The fixture creates the component on an engine element, and
 * Started also initialises it with a callback that loads the first ad. Tests then deliver network
 * reports by hand and check the caller's callback, the loaded flag and the number of loads.
 */
#include <gtest/gtest.h>

#include "build_settings.hpp"
#include "engine/engine.hpp"
#include "game/VideoAdsScript.hpp"
#include "tests/support/fake_services.hpp"

namespace {

using fakes::FakeVideoAdsNetwork;
using platform::VideoAdsShowCompletionState;

class VideoAdsScriptTest : public ::testing::Test {
  protected:
    // The platform is set before the component is added, because the game id is expected to be
    // chosen by the time this returns.
    VideoAdsScript& Make(engine::RuntimePlatform platform = engine::RuntimePlatform::Android) {
        engine.application.platform = platform;
        return engine.CreateElement("Ads").AddComponent<VideoAdsScript>(&network);
    }
    // As Game starts it: the initialisation callback loads the ad.
    VideoAdsScript& Started() {
        auto& ads = Make();
        // ads refers to the component, not to a local, so the callback stays valid after this
        // function returns.
        ads.InitializeAds([&ads] { ads.LoadAd(); });
        return ads;
    }

    engine::Engine engine;
    FakeVideoAdsNetwork network;
};

TEST_F(VideoAdsScriptTest, LoadBeforeInitialisationDoesNothingAndTheInitCallbackLoads) {
    // Pending holds initialisation open, so the direct LoadAd below comes too early.
    network.initOutcome = FakeVideoAdsNetwork::Outcome::Pending;
    auto& ads = Make();
    int inits = 0;
    ads.InitializeAds([&] {
        ++inits;
        ads.LoadAd();
    });
    ads.LoadAd();
    EXPECT_EQ(network.LoadCount("Android_Interstitial"), 0);
    EXPECT_FALSE(ads.IsLoaded());

    network.CompleteInitialization();
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(network.LoadCount("Android_Interstitial"), 1);
    EXPECT_TRUE(ads.IsLoaded());
}

TEST_F(VideoAdsScriptTest, FailedInitialisationLeavesLoadsOff) {
    network.initOutcome = FakeVideoAdsNetwork::Outcome::Fail;
    auto& ads = Started();
    ads.LoadAd();
    EXPECT_FALSE(ads._isInitialized);
    EXPECT_EQ(network.LoadCount("Android_Interstitial"), 0);
}

TEST_F(VideoAdsScriptTest, CompletedAndSkippedViewsBothRunTheCallbackAndReload) {
    for (auto state : {VideoAdsShowCompletionState::Completed, VideoAdsShowCompletionState::Skipped,
                       VideoAdsShowCompletionState::Unknown}) {
        FakeVideoAdsNetwork fresh;
        // The fake is replaced in place because components were given its address; this also
        // restarts the load count for the next state.
        network = fresh;
        // Held pending so that the reload after the view stays unfinished and IsLoaded can be seen
        // to drop.
        network.loadOutcome = FakeVideoAdsNetwork::Outcome::Pending;
        auto& ads = Started();
        network.FinishLoad("Android_Interstitial", true);
        ASSERT_TRUE(ads.IsLoaded());

        int calls = 0;
        ads.ShowAd([&] { ++calls; });
        network.CompleteShow(state);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(ads.IsLoaded()) << "reload still under way";
        // The load from Started plus the reload.
        EXPECT_EQ(network.LoadCount("Android_Interstitial"), 2);

        network.CompleteShow(state);  // a late duplicate report finds no callback
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(VideoAdsScriptTest, ReportsForAnotherPlacementAreIgnored) {
    auto& ads = Started();
    int calls = 0;
    ads.ShowAd([&] { ++calls; });
    network.CompleteShow(VideoAdsShowCompletionState::Completed, "Android_Rewarded");
    network.FailShow("Android_Rewarded");
    network.FinishLoad("Android_Rewarded", true);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(ads.IsLoaded());
    EXPECT_EQ(network.LoadCount("Android_Interstitial"), 1);
}

TEST_F(VideoAdsScriptTest, ShowFailureRunsTheCallbackKeepsTheAdMarkedLoadedAndDoesNotReload) {
    auto& ads = Started();
    int calls = 0;
    ads.ShowAd([&] { ++calls; });
    network.FailShow();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(ads.IsLoaded());
    // Still just the load from Started.
    EXPECT_EQ(network.LoadCount("Android_Interstitial"), 1);
}

TEST_F(VideoAdsScriptTest, PlatformChoosesGameIdAndPlacement) {
    struct Case {
        engine::RuntimePlatform platform;
        std::string gameId;
        std::string placement;
    };
    const Case cases[] = {
        {engine::RuntimePlatform::IPhone, settings::VIDEO_GAME_ID_IOS, "iOS_Interstitial"},
        {engine::RuntimePlatform::Android, settings::VIDEO_GAME_ID_ANDROID, "Android_Interstitial"},
        {engine::RuntimePlatform::Desktop, settings::VIDEO_GAME_ID_ANDROID, "Android_Interstitial"},
    };
    for (const auto& c : cases) {
        // Elements of earlier cases stay in the engine, but the log must hold this case's calls
        // alone.
        network.calls.clear();
        auto& ads = Make(c.platform);
        EXPECT_EQ(ads._gameId, c.gameId);
        ads.InitializeAds([&ads] { ads.LoadAd(); });
        EXPECT_EQ(network.calls, (fakes::CallLog{"Initialize " + c.gameId, "Load " + c.placement}));
    }
}

TEST_F(VideoAdsScriptTest, ReportsAfterTheComponentIsGoneAreDropped) {
    auto& ads = Started();
    bool ran = false;
    ads.ShowAd([&] { ran = true; });
    // The show is still awaiting its report when the component goes, so the late report must not
    // reach the callback.
    engine.DestroyImmediate(ads.element());
    network.CompleteShow(VideoAdsShowCompletionState::Completed);
    EXPECT_FALSE(ran);
}

}  // namespace
