// A whole machine on a windowless engine for tests: silent audio, a seeded generator, an in-memory
// preference store, a manual clock, scripted fake services, the scene's containers and the Game.
#pragma once

#include <functional>
#include <memory>

#include "support/scripted_preference_storage.hpp"
#include "engine/engine.hpp"
#include "engine/virtual_driver.hpp"
#include "game/BackingStoreBinding.hpp"
#include "game/Game.hpp"
#include "platform/clock.hpp"
#include "platform/preference_storage.hpp"
#include "platform/services.hpp"
#include "support/fake_services.hpp"

struct GameFixtureOptions {
    int width = 640;
    int height = 1136;
    engine::Rect safeArea{0, 0, 640, 1136};
    float dpi = 0;
    std::uint64_t seed = 1;
    platform::DateTime utcStart{2026, 12, 22, 12, 0, 0, platform::DateTimeKind::Utc};
    bool withAds = true;
    // Scripts the consent and ad fakes before the game asks them anything (a banner that loads later,
    // consent refused...).
    std::function<void(fakes::FakeConsentService&, fakes::FakeAdsService&)> scriptAds;
    // The game reaches the web only through these (not owned); without them it fetches nothing.
    platform::WebRequests* webRequests = nullptr;
    platform::CacheFolder* cacheFolder = nullptr;
    // The game's preference storage instead of the in-memory one (not owned), for tests on real files.
    platform::PreferenceStorage* preferences = nullptr;
};

class GameFixture {
public:
    // Uses `storage` when given (to start a second time on the first start's values).
    explicit GameFixture(GameFixtureOptions options = {}, ScriptedPreferenceStorage* storage = nullptr);
    ~GameFixture();

    // Runs the first frame, in which the game starts.
    void StartGame();
    void Advance(double seconds) { driver.Advance(seconds); }
    void Tap(engine::Vector2 at) { driver.Tap(at); }
    // Runs frames, moving the web requests on between them, until done() holds or the requests'
    // own timeouts have long passed (maxFrames is only a backstop). True when done() held.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 4000);
    // Runs frames until no web request is left open (see RunUntil).
    bool SettleWeb(int maxFrames = 4000);
    // The first element with this name, or nullptr.
    engine::Element* Find(const std::string& name) const { return engine->Find(name); }
    // The clips played so far, by resource name.
    std::vector<std::string> PlayedClips() const;

    GameFixtureOptions options;
    std::unique_ptr<ScriptedPreferenceStorage> ownStorage;
    ScriptedPreferenceStorage* storage;
    BackingStoreBinding binding;
    platform::ManualClock clock;
    engine::SilentAudio* audio = nullptr;
    std::unique_ptr<engine::Engine> engine;
    engine::VirtualDriver driver;

    fakes::FakeConsentService consent;
    fakes::FakeAdsService ads;
    fakes::FakeVideoAdsNetwork videoAds;
    fakes::FakeGamesService games;
    fakes::FakeNotificationService notifications;
    fakes::FakeOsBridge osBridge;
    fakes::FakeAddressOpener addressOpener;
    platform::Services services;

    Game* game = nullptr;
};
