// The cross-promotion popup end to end: the game asks the promotion server (run by the test on
// 127.0.0.1 over TLS, trusted through the test authority), downloads or reuses the cached picture and
// shows it over the machine; the triggers at start and resume; and the server's faults and hostile
// answers, which must leave no popup and nothing written outside the cache folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "support/scripted_preference_storage.hpp"
#include "engine/log.hpp"
#include "engine/renderer.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "platform/cache_folder.hpp"
#include "platform/culture.hpp"
#include "platform/picture_codec.hpp"
#include "support/picture_encoding.hpp"
#include "platform/web_request.hpp"
#include "support/game_fixture.hpp"
#include "support/hostile_pictures.hpp"
#include "support/promo_server.hpp"
#include "support/live_program.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing_support::KeyPair;
using testing_support::PromoServer;
using testing_support::TestCertificates;

constexpr const char* STORE_LINK = "https://store.example/app";

void WritePicture(const fs::path& path, int w, int h, bool png) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 30, 140, 220, 255));
    SDL_Rect band{0, h / 3, w, h / 3};
    SDL_FillRect(s, &band, SDL_MapRGBA(s->format, 250, 200, 40, 255));
    std::string bytes = png ? EncodePng(s) : EncodeJpeg(s);
    SDL_FreeSurface(s);
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file below root, as paths relative to it.
std::vector<std::string> FilesBelow(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

// The warnings logged while it lives.
class WarningCapture {
  public:
    WarningCapture() {
        _previous = engine::SetLogSink([this](engine::LogLevel level, const std::string& line) {
            if (level == engine::LogLevel::Warning) lines.push_back(line);
        });
    }
    ~WarningCapture() { engine::SetLogSink(std::move(_previous)); }
    std::vector<std::string> lines;

  private:
    engine::LogSink _previous;
};

class GameCrossPromotionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(TestCertificates::Get().ok) << "could not make the test certificates";
        fs::create_directories(_pictures);
        WritePicture(_pictures / "promo.png", 1000, 500, true);
        WritePicture(_pictures / "promo.PNG", 300, 200, true);
        WritePicture(_pictures / "promo.jpeg", 300, 200, false);
        WritePicture(_pictures / "small.png", 400, 300, true);
        _web = std::make_unique<platform::WebRequests>(WebOptions());
    }

    static platform::WebRequests::Options WebOptions() {
        platform::WebRequests::Options o = testing_support::TestWebOptions();
        o.maxPictureBytes = 1024 * 1024;
        return o;
    }

    // A promotion server whose answer is `answer` ({base} is its own address).
    std::unique_ptr<PromoServer> Serve(const std::string& answer, std::vector<std::string> args = {},
                                       const KeyPair* pair = nullptr) {
        args.insert(args.end(),
                    {"--answer", answer, "--pictures", _pictures.string(), "--log", _log.string()});
        auto server = std::make_unique<PromoServer>(pair ? *pair : TestCertificates::Get().server, args);
        EXPECT_NE(server->port(), 0) << "promotion server did not start";
        return server;
    }

    // A started machine that asks `server`; `openCount` earlier starts are stored before it starts.
    std::unique_ptr<GameFixture> Machine(const PromoServer* server, int openCount = 0,
                                         ScriptedPreferenceStorage* storage = nullptr) {
        GameFixtureOptions o;
        o.webRequests = _web.get();
        o.cacheFolder = &_cache;
        auto f = std::make_unique<GameFixture>(o, storage);
        if (openCount > 0) SecurityPlayerPrefs::SetInt("OpenCount", openCount);
        if (server) f->game->crossUrl = server->Url("/cross/?title=morvane.qv");
        f->StartGame();
        return f;
    }

    // Starts one fetch, as a trigger would, and lets it run to its end.
    static void Fetch(GameFixture& f) {
        f.game->StartRoutine(f.game->WWWBannerInfo());
        ASSERT_TRUE(f.SettleWeb());
    }

    int Requests(const std::string& prefix) const {
        std::ifstream in(_log);
        int count = 0;
        for (std::string line; std::getline(in, line);) count += line.rfind("GET " + prefix, 0) == 0;
        return count;
    }

    // The open popups' backdrops (the game shows at most one).
    static std::vector<engine::Element*> Popups(const GameFixture& f) {
        std::vector<engine::Element*> open;
        for (const auto& child : f.game->bannerView->children())
            if (!child->IsDestroyed() && child->name() == "crossPromotion") open.push_back(child.get());
        return open;
    }

    static engine::Element* Banner(const GameFixture& f) {
        auto open = Popups(f);
        return open.empty() ? nullptr : open.front()->Find("Banner");
    }

    // The picture's two buttons: the close button and "DOWNLOAD".
    static engine::Element* CloseButton(const engine::Element& banner) {
        return banner.children().at(0).get();
    }
    static engine::Element* DownloadButton(const engine::Element& banner) {
        return banner.children().at(1).get();
    }

    // Nothing was written anywhere but these files in the cache folder (the server's own files aside).
    void ExpectOnlyCacheWritten(const std::vector<std::string>& cached) {
        std::vector<std::string> expected;
        for (const auto& name : cached) expected.push_back("cache/" + name);
        std::vector<std::string> files = FilesBelow(_root);
        std::erase_if(files, [](const std::string& file) { return file.rfind("server/", 0) == 0; });
        EXPECT_EQ(files, expected);
    }

    testing_support::TempDir _dir;
    fs::path _root = _dir.path();
    fs::path _pictures = _root / "server" / "pictures";
    fs::path _log = _root / "server" / "requests.log";
    platform::CacheFolder _cache{_root / "cache"};
    std::unique_ptr<platform::WebRequests> _web;
};

TEST_F(GameCrossPromotionTest, FirstFetchDownloadsAndCachesThenTheCacheServes) {
    auto server = Serve("{base}/pictures/small.png|" + std::string(STORE_LINK));
    auto f = Machine(server.get());
    Game& g = *f->game;
    ASSERT_TRUE(f->SettleWeb());
    EXPECT_EQ(Requests("/cross/"), 0) << "the first start never fetches";

    Fetch(*f);
    EXPECT_EQ(Requests("/cross/?title=morvane.qv&platform=android&lang=en"), 1);
    EXPECT_EQ(Requests("/pictures/small.png"), 1);
    EXPECT_EQ(platform::SniffPictureFormat(ReadFile(_root / "cache" / "small.png")),
              platform::PictureFormat::Png);
    ASSERT_EQ(Popups(*f).size(), 1u);
    EXPECT_TRUE(g.isBanner);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("banner", ""),
              platform::Culture::EnUs().FormatDateTime(f->clock.UtcNow()));
    engine::Element* banner = Banner(*f);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->size, (engine::Vector2{400, 300}));

    // Closed, and fetched again later: the cached file is shown without a download.
    CloseButton(*banner)->button()->Click();
    f->driver.Frame();
    EXPECT_FALSE(g.isBanner);
    EXPECT_TRUE(Popups(*f).empty());
    f->clock.Advance(platform::TimeSpan::FromHours(5));
    Fetch(*f);
    EXPECT_EQ(Requests("/cross/"), 2);
    EXPECT_EQ(Requests("/pictures/"), 1);
    ASSERT_NE(Banner(*f), nullptr);
    EXPECT_EQ(Banner(*f)->size, (engine::Vector2{400, 300}));
    EXPECT_EQ(SecurityPlayerPrefs::GetString("banner", ""),
              platform::Culture::EnUs().FormatDateTime(f->clock.UtcNow()));
    ExpectOnlyCacheWritten({"small.png"});
}

TEST_F(GameCrossPromotionTest, RequestCarriesThePlatformAndTheLanguage) {
    struct Case {
        engine::RuntimePlatform platform;
        const char* language;
        const char* query;
    };
    const Case cases[] = {
        {engine::RuntimePlatform::Android, "French", "title=morvane.qv&platform=android&lang=fr"},
        {engine::RuntimePlatform::IPhone, "Japanese", "title=morvane.qv&platform=ios&lang=ja"},
        {engine::RuntimePlatform::Desktop, "Klingon", "title=morvane.qv&platform=android&lang=en"},
        {engine::RuntimePlatform::Web, "German", "title=morvane.qv&platform=web&lang=de"},
    };
    auto server = Serve("{base}/pictures/small.png|" + std::string(STORE_LINK));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        fs::remove(_log);
        auto f = Machine(server.get());
        f->engine->application.platform = c.platform;
        f->engine->application.systemLanguage = c.language;
        Fetch(*f);
        EXPECT_EQ(Requests("/cross/?" + std::string(c.query)), 1);
    }
}

TEST_F(GameCrossPromotionTest, CachedFormatFollowsTheLastThreeLettersOfTheName) {
    struct Case {
        const char* name;
        platform::PictureFormat format;
    };
    for (Case c :
         {Case{"promo.png", platform::PictureFormat::Png}, Case{"promo.PNG", platform::PictureFormat::Png},
          Case{"promo.jpeg", platform::PictureFormat::Jpeg}}) {
        SCOPED_TRACE(c.name);
        auto server = Serve("{base}/pictures/" + std::string(c.name) + "|" + STORE_LINK);
        auto f = Machine(server.get());
        Fetch(*f);
        EXPECT_EQ(Popups(*f).size(), 1u);
        EXPECT_EQ(platform::SniffPictureFormat(ReadFile(_root / "cache" / c.name)), c.format);
    }
}

TEST_F(GameCrossPromotionTest, AnswerFields) {
    struct Case {
        const char* answer;
        bool shown;
    };
    const Case cases[] = {
        {"|https://store.example/app", false},
        {"{base}/pictures/small.png", false},
        {"", false},
        {"{base}/pictures/small.png|https://store.example/app|https://third.example|fourth", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fs::remove(_log);
        auto server = Serve(c.answer);
        auto f = Machine(server.get());
        Fetch(*f);
        EXPECT_EQ(Popups(*f).size(), c.shown ? 1u : 0u);
        EXPECT_EQ(f->game->isBanner, c.shown);
        EXPECT_EQ(Requests("/pictures/"), c.shown ? 1 : 0);
        if (!c.shown) continue;
        // The link is the second field; the rest is ignored.
        Banner(*f)->button()->Click();
        EXPECT_EQ(f->addressOpener.opened, std::vector<std::string>{STORE_LINK});
    }
}

TEST_F(GameCrossPromotionTest, PictureIsShrunkToFitButNeverEnlarged) {
    struct Case {
        const char* name;
        int w, h;
        float scale;
    };
    for (Case c : {Case{"promo.png", 1000, 500, 640.0f / 1100.0f}, Case{"small.png", 400, 300, 1.0f}}) {
        SCOPED_TRACE(c.name);
        auto server = Serve("{base}/pictures/" + std::string(c.name) + "|" + STORE_LINK);
        auto f = Machine(server.get());
        Fetch(*f);
        engine::Element* banner = Banner(*f);
        ASSERT_NE(banner, nullptr);
        const Game& g = *f->game;
        EXPECT_EQ(banner->size, (engine::Vector2{float(c.w), float(c.h)}));
        EXPECT_NEAR(banner->localScale.x, c.scale, 1e-5f);
        EXPECT_NEAR(banner->localScale.y, c.scale, 1e-5f);
        EXPECT_EQ(banner->localPosition,
                  (engine::Vector2{g.SAFE_POSITION.x, g.SAFE_POSITION.y + g.BANNER_HEIGHT * 0.5f}));
        // The whole picture, close button included, lies inside the window.
        engine::Rect r = banner->WorldRect();
        EXPECT_LE(r.width, g.WIN_SIZE.x);
        EXPECT_LE(r.height, g.WIN_SIZE.y);
    }
}

// The picture and "DOWNLOAD" open the link (store and web addresses only), the close button only
// closes; no button plays a sound, and the backdrop keeps taps away from the machine underneath.
TEST_F(GameCrossPromotionTest, ButtonsOpenOrCloseWithoutASound) {
    struct Case {
        const char* button;
        std::string link;
        std::vector<std::string> opened;
        std::vector<std::string> refused;
    };
    const Case cases[] = {
        {"picture", STORE_LINK, {STORE_LINK}, {}},
        {"download", "market://details?id=com.morvane.other", {"market://details?id=com.morvane.other"}, {}},
        {"close", STORE_LINK, {}, {}},
        {"download", "file:///etc/passwd", {}, {"file:///etc/passwd"}},
        {"picture", "intent://x#Intent;end", {}, {"intent://x#Intent;end"}},
        // Sent in the clear, a store link could have been changed on the way: never opened.
        {"download", "http://store.example/other", {}, {}},
        {"picture", "HTTP://store.example/other", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.link);
        auto server = Serve("{base}/pictures/promo.png|" + c.link);
        auto f = Machine(server.get());
        Fetch(*f);
        engine::Element* banner = Banner(*f);
        ASSERT_NE(banner, nullptr);
        ASSERT_EQ(DownloadButton(*banner)->size, (engine::Vector2{240, 80}));
        const std::string button = c.button;
        // The picture is tapped on a spot away from its buttons.
        const engine::Vector2 at = button == "close" ? CloseButton(*banner)->WorldPosition()
                                   : button == "download"
                                       ? DownloadButton(*banner)->WorldPosition()
                                       : banner->WorldPosition() + engine::Vector2{-150, 100};
        const auto clips = f->PlayedClips().size();
        const auto credit = f->game->_credit;
        f->Tap({240, -400});  // the spin button, under the backdrop
        f->driver.Frame();
        EXPECT_EQ(Popups(*f).size(), 1u);
        f->Tap(at);
        f->driver.Frame();
        EXPECT_EQ(f->addressOpener.opened, c.opened);
        EXPECT_EQ(f->addressOpener.refused, c.refused);
        EXPECT_TRUE(Popups(*f).empty());
        EXPECT_FALSE(f->game->isBanner);
        EXPECT_EQ(f->PlayedClips().size(), clips);
        EXPECT_EQ(f->game->_credit, credit);
        EXPECT_FALSE(f->game->isSpinning);
    }
}

// Two fetches close together: the second finds the popup open and shows nothing, but the picture it
// downloads still reaches the cache.
TEST_F(GameCrossPromotionTest, SecondFetchWithThePopupOpenOnlyCaches) {
    auto server = Serve("{base}/pictures/small.png|" + std::string(STORE_LINK));
    auto f = Machine(server.get());
    Fetch(*f);
    ASSERT_EQ(Popups(*f).size(), 1u);
    const std::string shownAt = SecurityPlayerPrefs::GetString("banner", "");
    fs::remove(_root / "cache" / "small.png");

    f->clock.Advance(platform::TimeSpan::FromMinutes(1));
    Fetch(*f);
    EXPECT_EQ(Requests("/pictures/small.png"), 2);
    EXPECT_EQ(Popups(*f).size(), 1u);
    EXPECT_TRUE(fs::exists(_root / "cache" / "small.png"));
    EXPECT_EQ(SecurityPlayerPrefs::GetString("banner", ""), shownAt);

    // From the cache too, nothing more is shown.
    Fetch(*f);
    EXPECT_EQ(Requests("/pictures/"), 2);
    EXPECT_EQ(Popups(*f).size(), 1u);
}

TEST_F(GameCrossPromotionTest, SecondStartFetchesTheFirstNever) {
    auto server = Serve("{base}/pictures/small.png|" + std::string(STORE_LINK));
    ScriptedPreferenceStorage storage;
    {
        auto first = Machine(server.get(), 0, &storage);
        ASSERT_TRUE(first->SettleWeb());
        EXPECT_TRUE(Popups(*first).empty());
        EXPECT_EQ(Requests("/cross/"), 0);
    }
    auto second = Machine(server.get(), 0, &storage);
    ASSERT_TRUE(second->SettleWeb());
    EXPECT_EQ(Requests("/cross/"), 1);
    EXPECT_EQ(Popups(*second).size(), 1u);
}

// A build without a promotion address asks nobody, whatever would trigger a fetch.
TEST_F(GameCrossPromotionTest, NoAddressMeansNoRequestAndNoPopup) {
    auto server = Serve("{base}/pictures/small.png|" + std::string(STORE_LINK));
    auto f = Machine(nullptr, 3);
    EXPECT_TRUE(f->game->crossUrl.empty()) << "the build setting is empty by default";
    Fetch(*f);
    EXPECT_EQ(Requests("/"), 0);
    EXPECT_TRUE(Popups(*f).empty());
}

// "banner" holds the time of the last popup; a resume fetches once 4 hours have passed since then.
TEST_F(GameCrossPromotionTest, ResumeFetchesFourHoursAfterTheLastPopup) {
    auto server = Serve("{base}/pictures/small.png|" + std::string(STORE_LINK));
    const auto& culture = platform::Culture::EnUs();
    struct Case {
        const char* name;
        std::optional<double> bannerHoursAgo;  // nothing: never set
        bool fetches;
    };
    const Case cases[] = {
        {"never set", std::nullopt, false},
        {"exactly 4 hours", 4.0, false},
        {"4 hours and a second", 4.0 + 1.0 / 3600, true},
        {"a day", 24.0, true},
        {"an hour", 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(_log);
        auto f = Machine(server.get());
        const platform::DateTime now = f->clock.UtcNow();
        if (c.bannerHoursAgo)
            SecurityPlayerPrefs::SetString("banner",
                                           culture.FormatDateTime(now.AddHours(-*c.bannerHoursAgo)));
        f->engine->Pause();
        f->engine->Resume();
        f->driver.Frame();
        ASSERT_TRUE(f->SettleWeb());
        EXPECT_EQ(Requests("/cross/"), c.fetches ? 1 : 0);
        EXPECT_EQ(Popups(*f).size(), c.fetches ? 1u : 0u);
        // The first resume only starts the clock; a popup moves it to its own time.
        if (!c.bannerHoursAgo || c.fetches) {
            EXPECT_EQ(SecurityPlayerPrefs::GetString("banner", ""), culture.FormatDateTime(now));
        }
    }
}

TEST_F(GameCrossPromotionTest, ResumeThatShowsNothingFetchesAgainNextTime) {
    auto server = Serve("{base}/pictures/small.png|" + std::string(STORE_LINK),
                        {"--fault", "notfound", "--fault-path", "/pictures/"});
    auto f = Machine(server.get());
    const std::string old = platform::Culture::EnUs().FormatDateTime(f->clock.UtcNow().AddDays(-1));
    SecurityPlayerPrefs::SetString("banner", old);
    for (int resume = 1; resume <= 2; ++resume) {
        f->engine->Pause();
        f->engine->Resume();
        f->driver.Frame();
        ASSERT_TRUE(f->SettleWeb());
        EXPECT_EQ(Requests("/cross/"), resume);
        EXPECT_TRUE(Popups(*f).empty());
        EXPECT_EQ(SecurityPlayerPrefs::GetString("banner", ""), old);
    }
}

TEST_F(GameCrossPromotionTest, DamagedCachedPictureIsDownloadedAgain) {
    auto server = Serve("{base}/pictures/small.png|" + std::string(STORE_LINK));
    ASSERT_TRUE(_cache.Write("small.png", "\x89PNG\r\n\x1a\n but not really"));
    auto f = Machine(server.get());
    Fetch(*f);
    EXPECT_EQ(Requests("/pictures/small.png"), 1);
    ASSERT_NE(Banner(*f), nullptr);
    EXPECT_EQ(Banner(*f)->size, (engine::Vector2{400, 300}));
    EXPECT_EQ(platform::SniffPictureFormat(ReadFile(_root / "cache" / "small.png")),
              platform::PictureFormat::Png);
}

// Each fault of the server or the network: no popup, no crash, nothing cached or written elsewhere, and
// one warning that says which step failed.
TEST_F(GameCrossPromotionTest, ServerFaultsShowNothing) {
    const auto& certs = TestCertificates::Get();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const KeyPair* pair;
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"answer not found",
         {"--fault", "notfound"},
         nullptr,
         "answer not fetched, status failed: HTTP status 404"},
        {"picture not found",
         {"--fault", "notfound", "--fault-path", "/pictures/"},
         nullptr,
         "picture not fetched, status failed"},
        {"answer never comes", {"--fault", "silent"}, nullptr, "answer not fetched, timeout failed"},
        {"picture never comes",
         {"--fault", "silent", "--fault-path", "/pictures/"},
         nullptr,
         "picture not fetched, timeout failed"},
        {"answer trickles", {"--fault", "trickle"}, nullptr, "answer not fetched, timeout failed"},
        {"answer over the limit",
         {"--fault", "oversized-unsized"},
         nullptr,
         "answer not fetched, size failed"},
        {"picture over the limit",
         {"--fault", "oversized", "--fault-path", "/pictures/"},
         nullptr,
         "picture not fetched, size failed"},
        {"picture does not decode",
         {"--fault", "badpicture"},
         nullptr,
         "picture not fetched, picture refused failed: picture not decodable"},
        {"answer redirected to http",
         {"--fault", "redirect-http"},
         nullptr,
         "answer not fetched, redirect failed"},
        {"picture redirected to http",
         {"--fault", "redirect-http", "--fault-path", "/pictures/"},
         nullptr,
         "picture not fetched, redirect failed"},
        {"picture redirected to a file",
         {"--fault", "redirect-file", "--fault-path", "/pictures/"},
         nullptr,
         "picture not fetched, redirect failed"},
        {"self-signed certificate", {}, &certs.selfSigned, "answer not fetched, TLS failed"},
        {"certificate for another host", {}, &certs.wrongHost, "answer not fetched, TLS failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = Serve("{base}/pictures/promo.png|" + std::string(STORE_LINK), c.args, c.pair);
        auto f = Machine(server.get());
        WarningCapture warnings;
        Fetch(*f);
        ASSERT_EQ(warnings.lines.size(), 1u);
        EXPECT_THAT(warnings.lines[0], HasSubstr(c.warning));
        EXPECT_TRUE(Popups(*f).empty());
        EXPECT_FALSE(f->game->isBanner);
        EXPECT_EQ(_web->ActiveCount(), 0u);
        EXPECT_EQ(SecurityPlayerPrefs::GetString("banner", ""), "");
        ExpectOnlyCacheWritten({});
    }
}

TEST_F(GameCrossPromotionTest, ServerDownShowsNothing) {
    auto f = Machine(nullptr);
    f->game->crossUrl =
        "https://127.0.0.1:" + std::to_string(testing_support::UnusedPort()) + "/cross/?title=morvane.qv";
    WarningCapture warnings;
    Fetch(*f);
    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_THAT(warnings.lines[0], HasSubstr("answer not fetched, connect failed"));
    EXPECT_TRUE(Popups(*f).empty());
    ExpectOnlyCacheWritten({});
}

// Each hostile picture from the server is refused with one warning, or shown and cached as it came;
// the game never hangs on one.
TEST_F(GameCrossPromotionTest, HostilePicturesAreRefusedOrShown) {
    _web = std::make_unique<platform::WebRequests>(testing_support::TestWebOptions());
    for (const auto& c : testing_support::HostilePictures()) {
        SCOPED_TRACE(c.name);
        std::ofstream(_pictures / c.name, std::ios::binary) << c.bytes;
        auto server = Serve("{base}/pictures/" + c.name + "|" + STORE_LINK);
        auto f = Machine(server.get());
        WarningCapture warnings;
        Fetch(*f);
        EXPECT_EQ(Popups(*f).size(), c.decodes ? 1u : 0u);
        if (c.decodes) {
            EXPECT_TRUE(warnings.lines.empty());
            ASSERT_NE(Banner(*f), nullptr);
            EXPECT_EQ(Banner(*f)->size, (engine::Vector2{float(c.width), float(c.height)}));
            EXPECT_EQ(ReadFile(_root / "cache" / c.name), c.bytes) << "cached as downloaded";
        } else {
            ASSERT_EQ(warnings.lines.size(), 1u);
            EXPECT_THAT(warnings.lines[0], HasSubstr("picture refused failed"));
            EXPECT_THAT(warnings.lines[0], HasSubstr(c.error));
            EXPECT_FALSE(_cache.Exists(c.name));
        }
        fs::remove(_root / "cache" / c.name);
    }
}

// The largest picture allowed is decoded on another thread while the frames go on; the test holds the
// decoding until it has driven two seconds of frames, then lets it finish.
TEST_F(GameCrossPromotionTest, FramesKeepComingWhileALargePictureDecodes) {
    const auto& largest = testing_support::HostilePictures();
    auto picture =
        std::find_if(largest.begin(), largest.end(), [](const auto& c) { return c.name == "largest.png"; });
    ASSERT_NE(picture, largest.end());
    std::ofstream(_pictures / "largest.png", std::ios::binary) << picture->bytes;

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<std::thread::id> decoder;
    auto options = testing_support::TestWebOptions();
    options.beforeDecode = [released, &decoder] {
        decoder.set_value(std::this_thread::get_id());
        released.wait();
    };
    _web = std::make_unique<platform::WebRequests>(options);
    auto server = Serve("{base}/pictures/largest.png|" + std::string(STORE_LINK));
    auto f = Machine(server.get());
    f->game->StartRoutine(f->game->WWWBannerInfo());
    std::future<std::thread::id> decoding = decoder.get_future();
    // The transfer runs until the picture is handed to the decoder.
    ASSERT_TRUE(f->RunUntil(
        [&] { return decoding.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 100000));
    ASSERT_NE(decoding.get(), std::this_thread::get_id());

    const double start = f->engine->time.time;
    for (int frame = 0; frame < 120; ++frame) f->driver.Frame();
    EXPECT_NEAR(f->engine->time.time - start, 2.0, 1e-6);
    EXPECT_TRUE(Popups(*f).empty()) << "still decoding";
    EXPECT_EQ(_web->ActiveCount(), 1u);

    release.set_value();
    ASSERT_TRUE(f->SettleWeb());
    ASSERT_NE(Banner(*f), nullptr);
    EXPECT_EQ(Banner(*f)->size, (engine::Vector2{4096, 4096}));
}

// The cache file's name comes from the server: names that are not plain file names are never used as
// one, though the picture itself is still shown. The query carries the name, the server ignores it.
TEST_F(GameCrossPromotionTest, HostileFileNamesAreNotWritten) {
    const std::string hostile[] = {"..", "%2e%2e", "a\\b", ".hidden", std::string(300, 'a') + ".png", ""};
    for (const std::string& name : hostile) {
        SCOPED_TRACE(name.substr(0, 20));
        auto server = Serve("{base}/pictures/small.png?n=/" + name + "|" + STORE_LINK);
        auto f = Machine(server.get());
        Fetch(*f);
        EXPECT_EQ(Requests("/pictures/small.png"), 1);
        EXPECT_EQ(Popups(*f).size(), 1u);
        ExpectOnlyCacheWritten({});
        fs::remove(_log);
    }
}

// The desktop program wires the same: its web requests (trusting --ca-file) and a cache folder in its
// data folder, polled every frame; the popup shows on its second start. Headless frames never wait for
// the network, so the second start is played a quarter of a second at a time until the answer is in.
TEST_F(GameCrossPromotionTest, DesktopProgramShowsThePopupOnItsSecondStart) {
    auto server = Serve("{base}/pictures/small.png|" + std::string(STORE_LINK));
    const fs::path data = _root / "data";
    const fs::path state = _root / "state.json";
    std::ofstream(_root / "script.txt") << "wait 2\nstate " << state.string() << "\nquit\n";
    const std::vector<std::string> game = {QV_BINARY_DIR "/bin/quorvex",
                                           "--headless",
                                           "--data-dir",
                                           data.string(),
                                           "--ca-file",
                                           TestCertificates::Get().caCert,
                                           "--cross-url",
                                           server->Url("/cross/?title=morvane.qv")};
    std::vector<std::string> first = game;
    first.insert(first.end(), {"--script", (_root / "script.txt").string()});
    ASSERT_EQ(testing_support::RunProgram(first), 0);
    EXPECT_EQ(Requests("/"), 0);
    EXPECT_NE(ReadFile(state).find("\"popups\":[]"), std::string::npos) << ReadFile(state);

    std::vector<std::string> piped = game;
    piped.insert(piped.end(), {"--script", "-"});
    program::LiveProgram second(piped);
    std::string last;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (last.find("\"popups\":[\"crossPromotion\"]") == std::string::npos &&
           std::chrono::steady_clock::now() < giveUp) {
        second.Send("wait 0.25\nstate -\n");
        last = second.ReadLine(30000);
        ASSERT_FALSE(last.empty()) << "the game stopped answering";
    }
    EXPECT_NE(last.find("\"popups\":[\"crossPromotion\"]"), std::string::npos) << last;
    EXPECT_EQ(second.Quit(), 0);
    EXPECT_EQ(Requests("/"), 2);
    EXPECT_EQ(platform::SniffPictureFormat(ReadFile(data / "cache" / "small.png")),
              platform::PictureFormat::Png);
}

// A picture of the popup over the machine, for people to look at.
TEST_F(GameCrossPromotionTest, Screenshot) {
    auto server = Serve("{base}/pictures/promo.png|" + std::string(STORE_LINK));
    auto f = Machine(server.get());
    Fetch(*f);
    ASSERT_NE(Banner(*f), nullptr);
    auto renderer = engine::Renderer::Headless(640, 1136);
    renderer->Render(*f->engine);
    const fs::path out = fs::path(QV_BINARY_DIR) / "screenshots" / "cross_promotion.png";
    fs::create_directories(out.parent_path());
    ASSERT_TRUE(renderer->SavePNG(out.string()));
    // The picture's middle band at the centre of the screen, the dimmed machine at the very top.
    const std::uint32_t centre =
        renderer->ReadPixel(320, 568 - static_cast<int>(f->game->BANNER_HEIGHT * 0.5f));
    EXPECT_EQ((centre >> 16) & 0xff, 250u);
    EXPECT_EQ((centre >> 8) & 0xff, 200u);
}

}  // namespace
