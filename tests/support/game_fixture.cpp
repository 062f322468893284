/*
 * Builds a scene around one Game component, wires it to the fake services and steps it frame by
 * frame with silent audio. The options choose the screen, seed, store, ads and web requests; the
 * fakes are members of the fixture, so the game and the test work on the same objects. RunUntil
 * drives frames and web polling together, and SettleWeb builds on it.
 */
#include "support/scripted_preference_storage.hpp"
#include "support/game_fixture.hpp"

#include "game/BackingStoreBinding.hpp"
#include "game/GoogleMobileAdsScript.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "game/VideoAdsScript.hpp"
#include "platform/culture.hpp"
#include "platform/web_request.hpp"

namespace {

std::unique_ptr<engine::Engine> MakeEngine(const GameFixtureOptions& o, engine::SilentAudio*& audio) {
    engine::EngineOptions options;
    options.resourceRoot = QV_RESOURCE_DIR;
    options.seed = o.seed;
    auto silent = std::make_unique<engine::SilentAudio>();
    // The raw pointer is taken before ownership moves to the engine, so it is valid only while the
    // engine lives.
    audio = silent.get();
    options.audio = std::move(silent);
    auto result = std::make_unique<engine::Engine>(std::move(options));
    result->screen.width = o.width;
    result->screen.height = o.height;
    result->screen.safeArea = o.safeArea;
    result->screen.dpi = o.dpi;
    audio->SetClock(&result->time.time);
    return result;
}

}  // namespace

// A store passed in options.preferences wins over the external one, which wins over the fixture's
// own. The own store is created only when no external one is given.
GameFixture::GameFixture(GameFixtureOptions o, ScriptedPreferenceStorage* external)
    : options(o),
      ownStorage(external ? nullptr : std::make_unique<ScriptedPreferenceStorage>()),
      storage(external ? external : ownStorage.get()),
      binding(o.preferences ? *o.preferences : *storage),
      clock(o.utcStart),
      engine(MakeEngine(o, audio)),
      driver(*engine) {
    // Must make the same choice as the binding above, or the test would look at a different store
    // from the one the game uses.
    services.preferences = o.preferences ? o.preferences : storage;
    services.clock = &clock;
    services.culture = &platform::Culture::EnUs();
    services.consent = &consent;
    services.ads = &ads;
    services.videoAds = &videoAds;
    services.games = &games;
    services.notifications = &notifications;
    services.osBridge = &osBridge;
    services.addressOpener = &addressOpener;
    services.webRequests = o.webRequests;
    services.cacheFolder = o.cacheFolder;

    // Runs before the ad components are added, so the scripted outcomes are in place for their
    // first call.
    if (o.scriptAds) o.scriptAds(consent, ads);
    auto& main = engine->CreateElement("Main");
    engine->CreateElement("GameView");
    engine->CreateElement("FreeView");
    engine->CreateElement("BannerView");
    Game::SceneSetup setup;
    auto& resources = engine->resources();
    setup.buttonSound = resources.LoadClip("Sounds/button");
    setup.stopSound = resources.LoadClip("Sounds/stop");
    setup.winSound = resources.LoadClip("Sounds/win");
    setup.creditSound = resources.LoadClip("Sounds/credit");
    for (int i = 0; i < 4; ++i) setup.reelSound.push_back(resources.LoadClip("Sounds/reel_" + std::to_string(i)));
    // Without ads the two setup fields keep their defaults, although services still points to the
    // ad fakes.
    if (o.withAds) {
        setup.adMob = &main.AddComponent<GoogleMobileAdsScript>(&consent, &ads);
        setup.videoAds = &main.AddComponent<VideoAdsScript>(&videoAds);
    }
    game = &main.AddComponent<Game>(services, std::move(setup));
}

GameFixture::~GameFixture() {
    // The destructor body runs before members are destroyed, so the components go while the fakes
    // they point to still exist.
    engine.reset();
}

void GameFixture::StartGame() { driver.Frame(); }

bool GameFixture::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        // Tested before each frame and once more after the last, so a condition already met costs
        // no frame, and done may be called maxFrames + 1 times.
        if (done()) return true;
        if (auto* web = options.webRequests) web->PollWaiting(web->ActiveCount() ? 20 : 0);
        driver.Frame();
    }
    return done();
}

bool GameFixture::SettleWeb(int maxFrames) {
    if (!options.webRequests) return true;
    // A routine may start a second request in the frame after the first one ends, so the requests
    // count as settled only when none is open over two frames in a row.
    int quiet = 0;
    // The predicate counts its own calls. Open requests of 1, 0, 1, 0, 0 give quiet values of 0,
    // 1, 0, 1, 2, so it settles on the fifth check. At least one frame therefore runs, and a
    // maxFrames of 0 returns false.
    auto settled = [&] { return (options.webRequests->ActiveCount() == 0 ? ++quiet : (quiet = 0)) >= 2; };
    return RunUntil(settled, maxFrames);
}

std::vector<std::string> GameFixture::PlayedClips() const {
    std::vector<std::string> clips;
    // Lists clips in event order, with repeats kept, so a sound started twice appears twice.
    for (const auto& event : audio->events())
        if (event.kind != engine::AudioEvent::Kind::Stop) clips.push_back(event.clip);
    return clips;
}
