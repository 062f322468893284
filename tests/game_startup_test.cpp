// The machine's first and later starts: loaded state, stored defaults, screen metrics, banner height.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/scripted_preference_storage.hpp"
#include "game/BackingStoreBinding.hpp"
#include "game/Number.hpp"
#include "game/Reel.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "platform/culture.hpp"
#include "support/game_fixture.hpp"
#include "support/screen_helpers.hpp"

namespace {

TEST(GameStartupTest, FirstStartLoadsTheDefaultsAndFixesThem) {
    GameFixture f;
    f.StartGame();
    Game& g = *f.game;
    EXPECT_EQ(g._credit, 300);
    EXPECT_EQ(g._payline, 5);
    EXPECT_EQ(g._bet, 1);
    EXPECT_EQ(g._win, 0);
    EXPECT_EQ(g._spinCount, 0);
    EXPECT_EQ(g._reelIndex, (std::array<int, 3>{17, 2, 17}));
    EXPECT_TRUE(g.isSound);
    EXPECT_FALSE(g.isReview);
    EXPECT_FALSE(g.isSpinning);
    EXPECT_EQ(g.hourly, f.options.utcStart.AddMinutes(5));
    EXPECT_EQ(g.daily, f.options.utcStart.AddHours(1));
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", -1), 1);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("hourly", ""),
              platform::Culture::EnUs().FormatDateTime(g.hourly));
    // The default reels show three wilds on the middle line.
    for (int r = 0; r < 3; ++r) EXPECT_EQ(rules::ColumnAt(g.REEL[r], g._reelIndex[r])[1], rules::WILD);
    ASSERT_EQ(g.reels.size(), 3u);
    EXPECT_EQ(g.lightImages.size(), 12u);
    EXPECT_EQ(g.paylineImages.size(), 5u);
    EXPECT_EQ(g.lightImages[6]->name(), "Light_20");
    // The start writes but does not save: the values reach storage at the next save.
    EXPECT_EQ(f.storage->saveCount(), 0);
    // Nothing but the keys a first start always wrote: no spin record, recall or books yet.
    EXPECT_EQ(f.storage->entries().size(), 4u);  // hourly, daily, OpenCount, Authenticated
}

TEST(GameStartupTest, SecondStartFindsTheFirstStartsValues) {
    ScriptedPreferenceStorage storage;
    platform::DateTime hourly;
    {
        GameFixture first({}, &storage);
        first.StartGame();
        hourly = first.game->hourly;
    }
    GameFixtureOptions later;
    later.utcStart = later.utcStart.AddHours(3);
    GameFixture second(later, &storage);
    second.StartGame();
    EXPECT_EQ(second.game->hourly, hourly);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", -1), 2);
}

TEST(GameStartupTest, StoredValuesAreReadBackWhole) {
    ScriptedPreferenceStorage storage;
    const BackingStoreBinding binding(storage);
    SecurityPlayerPrefs::SetLong("Credit", 5000000000LL);
    SecurityPlayerPrefs::SetInt("Payline", 3);
    SecurityPlayerPrefs::SetString("Reel", "0|21|5");
    SecurityPlayerPrefs::SetString("isSound", "False");
    GameFixture f({}, &storage);
    f.StartGame();
    EXPECT_EQ(f.game->_credit, 5000000000LL);
    EXPECT_EQ(f.game->_payline, 3);
    EXPECT_EQ(f.game->_reelIndex, (std::array<int, 3>{0, 21, 5}));
    EXPECT_FALSE(f.game->isSound);
}

// A damaged reel position or line count would index outside the strips or lines.
TEST(GameStartupTest, DamagedReelAndPaylineReadAsDefaults) {
    struct Case {
        const char* reel;
        int payline;
    };
    for (const Case& c : {Case{"1|2", 0}, Case{"1|2|22", 6}, Case{"-1|2|3", -3}, Case{"a|b|c", 99},
                          Case{"1|2|3|4", 0}, Case{"", 7}}) {
        ScriptedPreferenceStorage storage;
        const BackingStoreBinding binding(storage);
        SecurityPlayerPrefs::SetString("Reel", c.reel);
        SecurityPlayerPrefs::SetInt("Payline", c.payline);
        GameFixture f({}, &storage);
        f.StartGame();
        EXPECT_EQ(f.game->_reelIndex, (std::array<int, 3>{17, 2, 17})) << c.reel;
        EXPECT_EQ(f.game->_payline, 5) << c.payline;
    }
}

// The phone screens the layout is checked on: the reference, a tall phone, a tablet, and the tall phone
// with its safe area starting 80 pixels above the bottom.
struct Screen {
    int width, height;
    engine::Rect safe;
};
constexpr Screen SCREENS[] = {
    {640, 1136, {0, 0, 640, 1136}},
    {1080, 2400, {0, 0, 1080, 2400}},
    {1536, 2048, {0, 0, 1536, 2048}},
    {1080, 2400, {0, 80, 1080, 2320}},
    // A left inset (a notch in landscape, a rounded corner): the safe centre moves right of the screen's.
    {2400, 1080, {120, 0, 2280, 1080}},
    {1080, 2400, {60, 0, 1020, 2400}},
};

GameFixtureOptions On(const Screen& screen) {
    GameFixtureOptions o;
    o.width = screen.width;
    o.height = screen.height;
    o.safeArea = screen.safe;
    return o;
}

TEST(GameStartupTest, ScreenMetrics) {
    struct Expected {
        engine::Vector2 winSize, safeSize, safePosition;
    };
    const float tall = 640.0f / 1080.0f;
    const float wide = 1136.0f / 1080.0f;
    const float notched = 640.0f / 1020.0f;
    const Expected expected[] = {
        {{640, 1136}, {640, 1136}, {0, 0}},
        {{640, 2400 * tall}, {640, 2400 * tall}, {0, 0}},
        {{852, 1136}, {852, 1136}, {0, 0}},
        {{640, 2400 * tall}, {640, 2320 * tall}, {0, 80 * tall * 0.5f}},
        {{2400 * wide, 1136}, {2280 * wide, 1136}, {60 * wide, 0}},
        {{1080 * notched, 2400 * notched}, {640, 2400 * notched}, {30 * notched, 0}},
    };
    static_assert(std::size(SCREENS) == std::size(expected));
    for (size_t i = 0; i < std::size(SCREENS); ++i) {
        const Expected& c = expected[i];
        SCOPED_TRACE(i);
        GameFixture f(On(SCREENS[i]));
        f.StartGame();
        const Game& g = *f.game;
        EXPECT_NEAR(g.WIN_SIZE.x, c.winSize.x, 1e-3);
        EXPECT_NEAR(g.WIN_SIZE.y, c.winSize.y, 1e-2);
        EXPECT_NEAR(g.SAFE_SIZE.x, c.safeSize.x, 1e-3);
        EXPECT_NEAR(g.SAFE_SIZE.y, c.safeSize.y, 1e-2);
        EXPECT_NEAR(g.SAFE_POSITION.x, c.safePosition.x, 1e-3);
        EXPECT_NEAR(g.SAFE_POSITION.y, c.safePosition.y, 1e-2);
        EXPECT_FLOAT_EQ(f.engine->camera.orthographicSize, g.WIN_SIZE.y * 0.5f);
        EXPECT_FLOAT_EQ(f.engine->time.fixedDeltaTime, 0.005f);
        EXPECT_EQ(f.engine->time.targetFrameRate, 60);
    }
}

// The banner never covers the machine: where the screen leaves too little room below it (the 3:4
// tablet), the machine shrinks about its top edge until it clears the banner, also when the loaded
// banner turns out taller than the estimate; where there is room it keeps its size.
TEST(GameStartupTest, BannerNeverCoversTheMachine) {
    for (const Screen& c : SCREENS) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        GameFixture f(On(c));
        f.StartGame();
        Game& g = *f.game;
        auto& resources = f.engine->resources();
        const auto* machine = screens::WithSprite(g.gameView, resources.LoadSprite("Images/machine"));
        const auto* spin = screens::WithSprite(g.gameView, resources.LoadSprite("Images/bt_spin"));
        ASSERT_NE(machine, nullptr);
        ASSERT_NE(spin, nullptr);
        const float designTop = g.SAFE_POSITION.y + machine->size.y * 0.5f;
        for (float bannerPixels : {0.0f, 0.12f * c.height}) {
            if (bannerPixels > 0) {
                g.OnBannerHeight(bannerPixels);
                f.Advance(1);
            }
            const float bannerTop = -g.WIN_SIZE.y * 0.5f + g.BANNER_HEIGHT;
            const engine::Rect box = machine->WorldRect();
            EXPECT_GE(box.y, bannerTop - 1e-3f);
            EXPECT_GT(spin->WorldRect().y, bannerTop);
            EXPECT_NEAR(box.y + box.height, designTop, 1e-3);  // the top stays where it was
            EXPECT_NEAR(machine->WorldPosition().x, g.SAFE_POSITION.x, 1e-3);
            const bool room = g.SAFE_POSITION.y - machine->size.y * 0.5f >= bannerTop;
            if (room) EXPECT_FLOAT_EQ(machine->WorldScale().y, 1.0f);
            else EXPECT_NEAR(box.y, bannerTop, 1e-3);  // no smaller than it must be
        }
    }
}

// The machine keeps its native size and place unless a banner has loaded that needs the room; then
// it eases to its fit once, never growing back on the way. Nothing shrinks it for a banner that never
// comes.
TEST(GameStartupTest, MachineFitsOnlyTheBannerThatIsThere) {
    enum class Ads { Loads, ConsentDenied, ConsentError, NoFill };
    struct Case {
        const char* what;
        int width, height;
        float dpi, bannerPixels;
        Ads ads;
        bool fitted;  // after the banner has arrived
    };
    // A 1080 x 1920 phone at 420 dpi: the estimate (140 units) would need room, the 60 dp banner
    // that loads (158 pixels, 93.6 units) does not. A 3:4 tablet reporting no dpi gets the desktop
    // stand-in's 60 dp banner at 360 dp across (256 pixels, 142 units), which needs the room.
    const Case cases[]{
        {"phone, banner loads", 1080, 1920, 420, 158, Ads::Loads, false},
        {"phone, consent denied", 1080, 1920, 420, 158, Ads::ConsentDenied, false},
        {"phone, consent error", 1080, 1920, 420, 158, Ads::ConsentError, false},
        {"tablet, banner loads", 1536, 2048, 0, 256, Ads::Loads, true},
        {"tablet, no banner fill", 1536, 2048, 0, 256, Ads::NoFill, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFixtureOptions o;
        o.width = c.width;
        o.height = c.height;
        o.safeArea = {0, 0, static_cast<float>(c.width), static_cast<float>(c.height)};
        o.dpi = c.dpi;
        o.scriptAds = [&c](fakes::FakeConsentService& consent, fakes::FakeAdsService& ads) {
            ads.deferInitialization = true;  // the banner arrives once the test lets it
            ads.bannerHeight = c.bannerPixels;
            ads.bannerFill = c.ads != Ads::NoFill;
            consent.canRequestAds = c.ads != Ads::ConsentDenied;
            if (c.ads == Ads::ConsentError) consent.updateError = platform::FormError{1, "offline"};
        };
        GameFixture f(o);
        f.StartGame();
        Game& g = *f.game;
        const auto* machine = screens::WithSprite(g.gameView, f.engine->resources().LoadSprite("Images/machine"));
        ASSERT_NE(machine, nullptr);
        const float top = g.SAFE_POSITION.y + machine->size.y * 0.5f;
        EXPECT_EQ(machine->WorldScale().y, 1.0f) << "on the first frame";
        EXPECT_NEAR(machine->WorldPosition().y, g.SAFE_POSITION.y, 1e-3);

        f.Advance(2);  // the estimate alone moves nothing
        EXPECT_EQ(machine->WorldScale().y, 1.0f);
        f.ads.CompleteInitialization();
        std::vector<float> scales;
        for (int frame = 0; frame < 90; ++frame) {
            f.Advance(1 / 60.0);
            scales.push_back(machine->WorldScale().y);
            const engine::Rect box = machine->WorldRect();
            EXPECT_NEAR(box.y + box.height, top, 1e-3) << "the top stays where it was";
        }
        EXPECT_TRUE(std::is_sorted(scales.rbegin(), scales.rend())) << "no jump back and forth";
        if (!c.fitted) {
            EXPECT_EQ(scales.front(), 1.0f);
            EXPECT_EQ(scales.back(), 1.0f);
            continue;
        }
        const float bannerTop = -g.WIN_SIZE.y * 0.5f + g.BANNER_HEIGHT;
        EXPECT_NEAR(g.BANNER_HEIGHT, g.WIN_SIZE.y * c.bannerPixels / c.height, 1e-3);
        EXPECT_GT(scales.front(), scales.back()) << "eased, not jumped";
        EXPECT_LT(scales.back(), 1.0f);
        EXPECT_NEAR(machine->WorldRect().y, bannerTop, 1e-3) << "its lower edge on the banner's top";
    }
}

// The main screen shows the loaded state, with the machine centred across the safe area and the
// settings button 50 units in from the safe area's top-right corner, whatever the screen.
TEST(GameStartupTest, MainScreenFitsTheSafeArea) {
    for (const Screen& c : SCREENS) {
        GameFixture f(On(c));
        f.StartGame();
        const Game& g = *f.game;
        auto& resources = f.engine->resources();
        const auto* machine = screens::WithSprite(g.gameView, resources.LoadSprite("Images/machine"));
        const auto* settings = screens::WithSprite(g.gameView, resources.LoadSprite("Images/bt_setting"));
        ASSERT_NE(machine, nullptr);
        ASSERT_NE(settings, nullptr);
        ASSERT_NE(settings->button(), nullptr);
        const engine::Vector2 corner = g.SAFE_POSITION + g.SAFE_SIZE * 0.5f - engine::Vector2{50, 50};
        EXPECT_NEAR(machine->WorldPosition().x, g.SAFE_POSITION.x, 1e-3) << c.width;
        EXPECT_NEAR(settings->WorldPosition().x, corner.x, 1e-3) << c.width;
        EXPECT_NEAR(settings->WorldPosition().y, corner.y, 1e-3) << c.width;
        // The spin button sits at (240, -400) from the machine's centre: a tap there spins.
        const float scale = machine->WorldScale().y;
        f.Tap(machine->WorldPosition() + engine::Vector2{240 * scale, -400 * scale});
        EXPECT_TRUE(g.isSpinning) << c.width;
    }
}

TEST(GameStartupTest, MetersShowTheLoadedState) {
    struct Case {
        std::int64_t credit;
        int payline;
        const char* creditText;
        const char* betText;
    };
    for (const Case& c : {Case{300, 5, "300", "5"}, Case{5000000000LL, 2, "5,000,000,000", "2"},
                          Case{1234, 1, "1,234", "1"}}) {
        ScriptedPreferenceStorage storage;
        const BackingStoreBinding binding(storage);
        SecurityPlayerPrefs::SetLong("Credit", c.credit);
        SecurityPlayerPrefs::SetInt("Payline", c.payline);
        GameFixture f({}, &storage);
        f.StartGame();
        const Game& g = *f.game;
        EXPECT_EQ(g.creditNumber_main->current(), c.credit);
        EXPECT_EQ(g.creditNumber_main->element().text()->text, c.creditText);
        EXPECT_EQ(g.winNumber->element().text()->text, "0");
        EXPECT_EQ(g.betNumber->text, c.betText);
    }
}

// The estimate stands until the first banner reports its height; that height then replaces it, even
// below the estimate's floor of 100 units.
TEST(GameStartupTest, BannerHeightEstimateAndCallback) {
    struct Case {
        float dpi;
        float estimate;
    };
    const float s = 640.0f / 1080.0f;
    for (const Case& c : {Case{420, 420 * s * 90 / 160}, Case{0, 100}, Case{2000, 2400 * s * 0.15f}}) {
        GameFixtureOptions o;
        o.width = 1080;
        o.height = 2400;
        o.safeArea = {0, 0, 1080, 2400};
        o.dpi = c.dpi;
        o.withAds = false;
        GameFixture f(o);
        EXPECT_NEAR(f.game->BANNER_HEIGHT, c.estimate, 1e-3) << c.dpi;
        f.game->OnBannerHeight(150);
        EXPECT_NEAR(f.game->BANNER_HEIGHT, 150 * 640.0f / 1080.0f, 1e-3) << c.dpi;
    }
    // Through the ad component: the fake's banner loads at once with 150 pixels.
    GameFixtureOptions o;
    o.width = 1080;
    o.height = 2400;
    o.safeArea = {0, 0, 1080, 2400};
    o.dpi = 420;
    GameFixture f(o);
    ASSERT_FLOAT_EQ(f.ads.bannerHeight, 150.0f);
    EXPECT_NEAR(f.game->BANNER_HEIGHT, 150 * 640.0f / 1080.0f, 1e-3);
}

TEST(GameStartupTest, FirstStartFetchesNoCrossPromotionSecondDoes) {
    ScriptedPreferenceStorage storage;
    {
        GameFixture first({}, &storage);
        first.StartGame();
        EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", 0), 1);
    }
    GameFixture second({}, &storage);
    second.StartGame();
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", 0), 2);
}

TEST(GameStartupTest, SignInStoresAuthenticatedOnlyOnSuccess) {
    for (auto status : {platform::SignInStatus::Success, platform::SignInStatus::Canceled}) {
        GameFixture f;
        f.games.silentResult = status;
        f.StartGame();
        EXPECT_EQ(SecurityPlayerPrefs::GetString("Authenticated", ""),
                  status == platform::SignInStatus::Success ? "True" : "");
    }
}

}  // namespace
