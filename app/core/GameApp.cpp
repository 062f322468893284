#include "app/core/GameApp.hpp"

#include <chrono>

#include "app/core/ButtonPresser.hpp"
#include "app/core/StateJson.hpp"
#include "engine/late_audio.hpp"
#include "game/Game.hpp"
#include "game/GoogleMobileAdsScript.hpp"
#include "game/VideoAdsScript.hpp"
#include "platform/culture.hpp"
#include "platform/web_request.hpp"

namespace {

std::shared_ptr<engine::AudioClip> Clip(engine::Engine& engine, const std::string& name) {
    return engine.resources().LoadClip("Sounds/" + name);
}

// Saves the preferences when the application goes to the background or quits, as a phone's preference
// storage does by itself.
class PreferenceAutosave : public engine::Component {
  public:
    explicit PreferenceAutosave(const HomeServices& home) : _home(home) {}
    void OnApplicationPause(bool paused) override {
        if (paused && _home.saveOnPause) _home.saveOnPause();
    }
    void OnApplicationQuit() override {
        if (_home.saveOnQuit) _home.saveOnQuit();
    }

  private:
    const HomeServices& _home;
};

}  // namespace

engine::Screen GameApp::ScreenOf(const Options& options) {
    engine::Screen screen;
    screen.width = options.width;
    screen.height = options.height;
    screen.safeArea = options.safeArea ? engine::Rect{(*options.safeArea)[0], (*options.safeArea)[1],
                                                      (*options.safeArea)[2], (*options.safeArea)[3]}
                                       : engine::Rect{0, 0, float(options.width), float(options.height)};
    screen.dpi = options.dpi;
    return screen;
}

GameApp::GameApp(Setup setup, const MakeServices& makeServices) {
    engine::EngineOptions engineOptions;
    engineOptions.resourceRoot = setup.resourceRoot;
    engineOptions.fallbackFontFiles = setup.fallbackFontFiles;
    engineOptions.laterResourceFolders = setup.laterResourceFolders;
    engineOptions.seed = setup.seed;
    engineOptions.decodePicturesAhead = setup.decodePicturesAhead;
    if (setup.audio) {
        engineOptions.audio = std::move(setup.audio);
    } else {
        auto audio = std::make_unique<engine::LateAudio>();
        _lateAudio = audio.get();
        engineOptions.audio = std::move(audio);
    }
    _engine = std::make_unique<engine::Engine>(std::move(engineOptions));
    _engine->screen = setup.screen;
    _engine->application.platform = setup.platform;
    _engine->application.systemLanguage = setup.systemLanguage;
    _clock = std::make_unique<AppClock>(setup.clockFollowsFrames ? &_engine->time.time : nullptr);
    _home = makeServices(*_engine, *_clock);
    BuildScene(setup);
}

// The scene goes first: the game and the stand-ins still use the services while they go.
GameApp::~GameApp() {
    _engine.reset();
}

void GameApp::BuildScene(const Setup& setup) {
    auto& eng = *_engine;
    auto& main = eng.CreateElement("Main");
    main.AddComponent<PreferenceAutosave>(_home);
    eng.CreateElement("GameView");
    eng.CreateElement("FreeView");
    eng.CreateElement("BannerView");

    platform::Services& services = _home.services;
    Game::SceneSetup scene;
    scene.buttonSound = Clip(eng, "button");
    scene.stopSound = Clip(eng, "stop");
    scene.winSound = Clip(eng, "win");
    scene.creditSound = Clip(eng, "credit");
    for (int i = 0; i < 4; ++i) scene.reelSound.push_back(Clip(eng, "reel_" + std::to_string(i)));
    scene.adMob = &main.AddComponent<GoogleMobileAdsScript>(services.consent, services.ads);
    scene.videoAds = &main.AddComponent<VideoAdsScript>(services.videoAds);
    scene.reducedMotion = setup.reducedMotion;
    _game = &main.AddComponent<Game>(services, std::move(scene));
    if (!setup.crossUrl.empty()) _game->crossUrl = setup.crossUrl;
    _announcer = std::make_unique<Announcer>(eng, *_game, culture());
}

void GameApp::Frame(float dt) {
    // In the background no frames run, as on a phone: a spin in flight, a meter counting up and every
    // timer stand where they were until the application resumes.
    if (_engine->application.paused) return;
    // Never waits for the network: a scripted run's virtual time must not slow to real time while a
    // request is open, and a window's frames are paced by presenting them.
    if (auto* web = _home.services.webRequests) web->Poll();
    _engine->Frame(dt);
    _announcer->Follow();
}

void GameApp::FrameShown() {
    if (_lateAudio && !_lateAudio->opened()) _lateAudio->Open(engine::CreateMixerAudio());
}

void GameApp::PointerDown(engine::Vector2 pixel) {
    _engine->PointerDown(_engine->ScreenToWorld(pixel));
}

void GameApp::PointerUp(engine::Vector2 pixel) {
    _engine->PointerUp(_engine->ScreenToWorld(pixel));
}

bool GameApp::Press(KeyAction action) {
    if (action == KeyAction::EraseText || action == KeyAction::SubmitText) {
        if (!Typing()) return false;
        action == KeyAction::EraseText ? _engine->EraseText() : _engine->SubmitText();
        return true;
    }
    return ButtonPresser(*_engine).Press(action);
}

KeyAction GameApp::KeyFor(SDL_Keycode key, Uint16 modifiers) const {
    return Typing() ? TypingKeyActionFor(key, modifiers) : KeyActionFor(key, modifiers);
}

void GameApp::TypeText(const std::string& utf8) {
    if (Typing()) _engine->TypeText(utf8);
}

bool GameApp::Typing() const {
    return _engine->FocusedTextField() != nullptr;
}

void GameApp::Pause() {
    _engine->Pause();
}

void GameApp::Resume() {
    _engine->Resume();
}

// Where the game lays itself out anew for the new screen; today the screen's metrics change and the
// next frame draws at the new size.
void GameApp::ChangeScreen(const engine::Screen& screen) {
    _engine->ChangeScreen(screen);
}

void GameApp::SettleNetwork(int timeoutMs) {
    auto* web = _home.services.webRequests;
    if (!web) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    web->Poll();
    while (web->ActiveCount() > 0 && std::chrono::steady_clock::now() < end) web->PollWaiting(20);
}

const platform::Culture& GameApp::culture() const {
    return _home.services.culture ? *_home.services.culture : platform::Culture::EnUs();
}

std::string GameApp::State() const {
    return StateJson(*_engine, _game, _announcer.get(), &culture());
}
