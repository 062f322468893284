// The stand-ins under the game's ad scripts, driven frame by frame with taps, as a player
// on the desktop sees them.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/engine.hpp"
#include "engine/renderer.hpp"
#include "engine/virtual_driver.hpp"
#include "game/GoogleMobileAdsScript.hpp"
#include "game/RewardedAdsScript.hpp"
#include "game/VideoAdsScript.hpp"
#include "platform/clock.hpp"
#include "platform/standins/stand_in_services.hpp"

namespace {

namespace fs = std::filesystem;

class StandInAdsTest : public ::testing::Test {
  protected:
    // The services must be filled before the scripts are added, because both scripts are
    // constructed with them. Whatever options a test passes, the ad length becomes 3 seconds. The
    // video script asks for its first ad only from its own initialisation callback.
    void Start(platform::StandInOptions options = {}) {
        options.adSeconds = 3;
        desktop = std::make_unique<platform::StandInServices>(engine, clock, dir, options);
        desktop->Fill(services);
        auto& scene = engine.CreateElement("Scene");
        adMob = &scene.AddComponent<GoogleMobileAdsScript>(services);
        videoAds = &scene.AddComponent<VideoAdsScript>(services);
        adMob->InitAds([this](float h) { heights.push_back(h); });
        videoAds->InitializeAds([this] { videoAds->LoadAd(); });
    }
    void TearDown() override {
        desktop.reset();
        fs::remove_all(dir);
    }
    // An element already marked as destroyed counts as closed, even if Find still returns it.
    bool IsOpen(const char* name) const {
        auto* e = engine.Find(name);
        return e && !e->IsDestroyed();
    }
    // The overlay's close button sits in its top right corner.
    void TapClose() {
        // Coordinates start at the screen's centre with y upwards, so a 640 by 1136 view has its
        // top right corner at (320, 568) and the tap lands at (260, 508).
        driver.Tap({320.0f - 60, 568.0f - 60});
        driver.Frame();
    }

    engine::Engine engine;
    engine::VirtualDriver driver{engine};
    // No test of this fixture moves this clock; the waits for ads pass through driver.Advance
    // instead.
    platform::ManualClock clock{platform::DateTime(2026, 12, 22, 12, 0, 0, platform::DateTimeKind::Utc)};
    // The random suffix keeps runs at the same time from sharing, and then deleting, one folder.
    fs::path dir = fs::temp_directory_path() / ("qv-desktop-ads-" + std::to_string(std::random_device{}()));
    platform::Services services;
    std::unique_ptr<platform::StandInServices> desktop;
    // Both pointers are null until Start; the scripts themselves belong to the scene element.
    GoogleMobileAdsScript* adMob = nullptr;
    VideoAdsScript* videoAds = nullptr;
    std::vector<float> heights;
};

TEST_F(StandInAdsTest, BannerLoadsAfterAShortDelayAndReportsItsHeightInPixels) {
    Start();
    // Half a second is before the banner's delay ends; the next second, 1.5 in all, is past it.
    driver.Advance(0.5);
    EXPECT_FALSE(IsOpen("banner"));
    EXPECT_TRUE(heights.empty());
    driver.Advance(1.0);
    ASSERT_TRUE(IsOpen("banner"));
    ASSERT_EQ(heights.size(), 1u);
    EXPECT_GT(heights[0], 50.0f);
    EXPECT_LT(engine.Find("banner")->localPosition.y, -500.0f) << "at the bottom";
}

// The strip's bottom edge is the safe area's (above a home indicator), and a phone on its side keeps
// most of its short height: 412 CSS pixels tall gives a banner of 61, not 90.
TEST_F(StandInAdsTest, BannerStandsInTheSafeAreaAndTakesLittleOfAShortScreen) {
    struct Case {
        const char* what;
        engine::Screen screen;
        float bottomInsetPixels;
        float heightPixels;
    };
    // A density of 420 gives 420 / 160 = 2.625 pixels per CSS pixel. The landscape height is 1082
    // / 2.625, about 412, whose banner of 61 is 160 pixels when rounded. Each safe area is x, y
    // from the bottom, width and height: 89 + 2313 = 2402.
    const Case cases[] = {
        {"portrait", {1082, 2402, {0, 0, 1082, 2402}, 420}, 0, 158},
        {"portrait, home strip", {1082, 2402, {0, 89, 1082, 2313}, 420}, 89, 158},
        {"landscape, home strip", {2402, 1082, {120, 55, 2162, 1027}, 420}, 55, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine own;
        engine::VirtualDriver frames{own};
        own.screen = c.screen;
        own.camera.orthographicSize = 568;
        platform::StandInOptions options;
        platform::StandInServices stand(own, clock, dir, options);
        platform::Services filled;
        stand.Fill(filled);
        auto& scene = own.CreateElement("Scene");
        std::vector<float> reported;
        scene.AddComponent<GoogleMobileAdsScript>(filled).InitAds([&](float h) { reported.push_back(h); });
        frames.Advance(2.0);
        const engine::Element* banner = own.Find("banner");
        ASSERT_TRUE(banner);
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0], c.heightPixels);
        const engine::Rect box = banner->WorldRect();
        const float pixelsPerUnit = own.camera.PixelsPerUnit(own.screen);
        // The camera shows 568 units below the centre, so adding 568 measures from the screen's
        // bottom edge. Half a pixel of tolerance covers the conversion between units and pixels,
        // while the reported height above must match exactly.
        EXPECT_NEAR((box.y + 568) * pixelsPerUnit, c.bottomInsetPixels, 0.5f);
        EXPECT_NEAR(box.height * pixelsPerUnit, c.heightPixels, 0.5f);
    }
}

TEST_F(StandInAdsTest, InterstitialOverlayClosesWithItsButtonAndThenRunsTheCallback) {
    Start();
    driver.Advance(2.0);
    ASSERT_TRUE(adMob->IsInterstitialLoaded());
    int after = 0;
    // The callback belongs to the close, not to the showing: the count is still 0 while the
    // overlay is open.
    adMob->ShowInterstitial([&] { ++after; });
    driver.Frame();
    EXPECT_TRUE(IsOpen("interstitial"));
    EXPECT_EQ(after, 0);
    TapClose();
    EXPECT_EQ(after, 1);
    // One more frame lets the closed overlay leave before it is looked up.
    driver.Frame();
    EXPECT_FALSE(IsOpen("interstitial"));
    driver.Advance(1.0);
    EXPECT_TRUE(adMob->IsInterstitialLoaded()) << "the next one has loaded";
}

// Ad screens are opaque: a bright game behind them does not show through anywhere.
TEST_F(StandInAdsTest, InterstitialHidesTheGameBehindIt) {
    auto& game = engine.CreateElement("Game");
    // A white image fills the whole 640 by 1136 view, so any gap or transparency in the overlay
    // would brighten a sampled pixel.
    game.size = {640, 1136};
    game.AddImage().color = engine::Color{1, 1, 1, 1};
    Start();
    driver.Advance(2.0);
    adMob->ShowInterstitial(nullptr);
    driver.Frame();
    ASSERT_TRUE(IsOpen("interstitial"));
    auto renderer = engine::Renderer::Headless(640, 1136);
    renderer->Render(engine);
    // Three points lie near corners and one on the centre line. The mask drops the top byte, so
    // only the 24 colour bits are compared.
    for (auto [x, y] : {std::pair{5, 5}, std::pair{5, 1130}, std::pair{320, 1000}, std::pair{634, 1130}})
        EXPECT_EQ(renderer->ReadPixel(x, y) & 0xffffff, 0x0d0d14u) << x << "," << y;
}

TEST_F(StandInAdsTest, RewardedOverlayRewardsOnlyWhenWatchedToTheEnd) {
    Start();
    driver.Advance(2.0);
    for (bool watch : {true, false}) {
        auto& button = engine.CreateElement("VideoButton");
        auto& rewarded = button.AddComponent<RewardedAdsScript>(services);
        rewarded.LoadAd();
        driver.Advance(1.0);
        ASSERT_TRUE(rewarded.IsLoaded());
        std::vector<bool> outcomes;
        rewarded.ShowAd([&](bool r) { outcomes.push_back(r); });
        driver.Frame();
        ASSERT_TRUE(IsOpen("rewarded"));
        // With ads of 3 seconds, 3.5 passes the end and 1.0 stops short of it. Closing early
        // leaves the outcomes empty: the callback is not run at all, rather than run with false.
        driver.Advance(watch ? 3.5 : 1.0);
        TapClose();
        EXPECT_EQ(outcomes, watch ? std::vector<bool>{true} : std::vector<bool>{}) << watch;
        // The button goes, and a frame passes, before the next round creates another of the same
        // name.
        engine.Destroy(button);
        driver.Frame();
    }
}

TEST_F(StandInAdsTest, VideoOverlayRunsTheCallbackWhenClosedAndReloads) {
    Start();
    driver.Advance(2.0);
    ASSERT_TRUE(videoAds->IsLoaded());
    int after = 0;
    videoAds->ShowAd([&] { ++after; });
    driver.Frame();
    EXPECT_TRUE(IsOpen("video"));
    TapClose();
    EXPECT_EQ(after, 1);
    // Showing used up the loaded ad, so straight after the close none is ready.
    EXPECT_FALSE(videoAds->IsLoaded());
}

TEST_F(StandInAdsTest, ConsentFormWhenRequiredAndAdsAfterTheAnswer) {
    platform::StandInOptions required;
    required.consentRequired = true;
    Start(required);
    driver.Advance(0.1);
    ASSERT_TRUE(IsOpen("consent"));
    // Two seconds is longer than the banner needs without a form (under 1.5), so an empty list
    // shows that the form holds it back.
    driver.Advance(2.0);
    EXPECT_TRUE(heights.empty()) << "nothing before the form is answered";
    // This is about 341 units below the centre, on the middle line.
    driver.Tap({0, -0.3f * 1136});  // the first answer, "CONSENT"
    driver.Advance(2.0);
    EXPECT_FALSE(IsOpen("consent"));
    EXPECT_EQ(heights.size(), 1u);
}

TEST_F(StandInAdsTest, ConsentErrorMeansNoBannerAndNoInterstitial) {
    platform::StandInOptions failing;
    failing.consentError = true;
    Start(failing);
    driver.Advance(3.0);
    EXPECT_FALSE(IsOpen("banner"));
    EXPECT_TRUE(heights.empty());
    EXPECT_FALSE(adMob->IsInterstitialLoaded());
    EXPECT_TRUE(videoAds->IsLoaded()) << "the video network is separate";
}

}  // namespace

namespace {

// The program may take down the stand-ins or the engine first; pending answers never run into
// either once it is gone.
TEST(StandInServicesLifetime, EitherTheEngineOrTheStandInsMayGoFirst) {
    const auto dir =
        fs::temp_directory_path() / ("qv-desktop-life-" + std::to_string(std::random_device{}()));
    platform::ManualClock clock{platform::DateTime(2026, 12, 22, 12, 0, 0, platform::DateTimeKind::Utc)};
    for (bool engineFirst : {true, false}) {
        auto engine = std::make_unique<engine::Engine>();
        auto desktop = std::make_unique<platform::StandInServices>(*engine, clock, dir);
        platform::Services services;
        desktop->Fill(services);
        bool answered = false;
        services.ads->Initialize([&](const platform::InitializationStatus&) { answered = true; });
        if (engineFirst) {
            engine.reset();
            desktop.reset();
        } else {
            desktop.reset();
            engine::VirtualDriver(*engine).Advance(1.0);
            engine.reset();
        }
        EXPECT_FALSE(answered);
    }
    fs::remove_all(dir);
}

}  // namespace
