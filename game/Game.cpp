// Creation, activation, start and the per-frame duty of the machine, and the preference keys.
#include "game/Game.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "game/BackingStoreBinding.hpp"
#include "game/Blink.hpp"
#include "game/GPGSIds.hpp"
#include "game/GamesScreenParts.hpp"
#include "game/GoogleMobileAdsScript.hpp"
#include "game/Saturating.hpp"
#include "game/SaveNotice.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "game/StoredBooks.hpp"
#include "game/VideoAdsScript.hpp"
#include "platform/clock.hpp"
#include "platform/culture.hpp"
#include "platform/preference_storage.hpp"
#include "platform/services.hpp"

namespace {

// LoadState dereferences the parse of this text without a check, even when the stored reel is
// good, so it must stay three valid stop indices.
constexpr const char* DEFAULT_REEL = "17|2|17";

// Reads a stored "True"/"False" text; anything else is the default.
bool ReadBool(const std::string& key, bool fallback) {
    // The default is passed as text, so a missing key goes through the same comparison as a stored
    // value.
    std::string text = SecurityPlayerPrefs::GetString(key, fallback ? "True" : "False");
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (text == "true") return true;
    if (text == "false") return false;
    return fallback;
}

// "a|b|c" with three stop indices of the strips; anything else is not a reel position.
std::optional<std::array<int, rules::REEL_COUNT>> ParseReel(std::string_view text,
                                                            const platform::Culture& culture) {
    std::array<int, rules::REEL_COUNT> stops{};
    for (int r = 0; r < rules::REEL_COUNT; ++r) {
        const auto bar = text.find('|');
        const bool last = r == rules::REEL_COUNT - 1;
        // A bar must follow each stop but the last: "1|2" fails at the second stop and "1|2|3|4"
        // at the third.
        if (last != (bar == std::string_view::npos)) return std::nullopt;
        const auto value = culture.ParseInt32(text.substr(0, bar));
        // Stops count from 0, so STRIP_LENGTH itself is already outside the strip.
        if (!value || *value < 0 || *value >= rules::STRIP_LENGTH) return std::nullopt;
        stops[r] = *value;
        if (!last) text.remove_prefix(bar + 1);
    }
    return stops;
}

}  // namespace

Game::Game(platform::Services& services, SceneSetup scene)
    : buttonSound(std::move(scene.buttonSound)),
      stopSound(std::move(scene.stopSound)),
      winSound(std::move(scene.winSound)),
      creditSound(std::move(scene.creditSound)),
      reelSound(std::move(scene.reelSound)),
      isReducedMotion(scene.reducedMotion),
      _videoAds(scene.videoAds),
      _adMob(scene.adMob),
      _services(services) {
    _gamesParts = std::make_unique<GamesScreenParts>();
}

Game::~Game() = default;

const platform::Culture& Game::culture() const {
    // A culture is optional among the services, but the clock below is used without a check and
    // must be set.
    return _services.culture ? *_services.culture : platform::Culture::EnUs();
}

platform::DateTime Game::UtcNow() const {
    return _services.clock->UtcNow();
}

void Game::Awake() {
    COLOR_FADE = {100 / 255.0f, 90 / 255.0f, 90 / 255.0f, 0.5f};
    achievementID = {GPGSIds::achievement_quorvex,    GPGSIds::achievement_seven,
                     GPGSIds::achievement_seven_bar,  GPGSIds::achievement_any_seven,
                     GPGSIds::achievement_triple_bar, GPGSIds::achievement_double_bar,
                     GPGSIds::achievement_single_bar};
}

void Game::OnEnable() {
    // Enabling again must not add a second pair of audio sources or start the ads twice.
    if (_activated) return;
    _activated = true;
    Activate();
}

void Game::Activate() {
    auto& eng = engine();
    eng.gravity = {0, 0};

    ComputeScreenMetrics();
    eng.time.targetFrameRate = 60;
    // This makes 200 fixed steps a second, three or four for each frame at 60 frames a second.
    eng.time.fixedDeltaTime = 0.005f;
    if (_adMob) _adMob->InitAds([this](float height) { OnBannerHeight(height); });

    audioSource = &element().AddComponent<engine::AudioSource>();
    audioSource->playOnAwake = false;
    // The reel sound has its own source, so its looping and half volume do not touch what
    // audioSource plays.
    reelSource = &element().AddComponent<engine::AudioSource>();
    reelSource->playOnAwake = false;
    reelSource->volume = 0.5f;
    reelSource->loop = true;
    if (!reelSound.empty()) reelSource->clip = reelSound.front();

    RegisterNotificationChannel();
}

void Game::Start() {
    LoadState();
    // LoadState clears the win and the reel results, so it must run before a pending spin is
    // loaded, not after.
    LoadPendingSpin();
    gameView = engine().Find("GameView");
    freeView = engine().Find("FreeView");
    bannerView = engine().Find("BannerView");
    InitGameView();
    _saveNotice = std::make_unique<SaveNotice>(*this);

    // The count is that of earlier starts, so the very first start reads 0, shows no banner and
    // stores 1.
    const int count = ReadCount("OpenCount");
    if (count > 0) StartRoutine(WWWBannerInfo());
    SecurityPlayerPrefs::SetInt("OpenCount", SaturatingAdd(count, 1));

    SignIn();
    StartRoutine(RequestNotificationPermission());
    SendNotifications();
    if (_videoAds) _videoAds->InitializeAds([this] { OnVideoAdsReady(); });
    // Last, so that the games service has been asked to sign in before the result is reported.
    FinishRecoveredSpin();
}

void Game::LoadState() {
    isSound = ReadBool("isSound", true);
    isReview = ReadBool(std::string("isReview") + PROJECT_VERSION, false);

    const platform::DateTime now = UtcNow();
    hourly = ReadDateTime("hourly", now.AddSeconds(rules::FIRST_HOURLY_MS / 1000.0));
    daily = ReadDateTime("daily", now.AddSeconds(rules::FIRST_DAILY_MS / 1000.0));
    SecurityPlayerPrefs::SetString("hourly", culture().FormatDateTime(hourly));
    SecurityPlayerPrefs::SetString("daily", culture().FormatDateTime(daily));

    LoadBooks();
    _bet = 1;
    _payline = SecurityPlayerPrefs::GetInt("Payline", PAYLINES);
    // A stored line count outside 1..5 would index past the paylines.
    if (_payline < 1 || _payline > PAYLINES) _payline = PAYLINES;
    _win = 0;
    isSpinning = false;

    REEL = rules::REEL;
    PAYLINE = rules::PAYLINE;
    const std::string reel = SecurityPlayerPrefs::GetString("Reel", DEFAULT_REEL);
    // A damaged "Reel" would index outside the strips; it reads as the default position.
    _reelIndex = ParseReel(reel, culture()).value_or(*ParseReel(DEFAULT_REEL, culture()));

    _reelStatus = {};
    _reelItem = {};
    _winPosition = {};
    _winType = {};
    _winPayline = {};
}

// The credit, the spin count and the books as the surviving records prove them. Where that differs from
// what the records read as alone (one was lost to damage), the proven value is written back, so that
// the next save keeps books that balance.
void Game::LoadBooks() {
    const StoredBooks books = StoredBooks::Read();
    std::optional<StoredBooks> other;
    if (const auto* records = _services.preferences ? _services.preferences->OtherGeneration() : nullptr) {
        platform::MemoryPreferenceStorage older;
        for (const auto& [key, value] : *records) older.SetString(key, value);
        const BackingStoreBinding binding(older);
        other = StoredBooks::Read();
    }
    const StoredBooks::Proven proven = books.Prove(other, CREDITS);
    const int readCount = ReadCount("PlayCount");
    const std::int64_t readCredit = ReadLong("Credit", CREDITS);
    const Ledger readLedger = Ledger::Load(readCredit);
    _spinCount = proven.spinCount;
    _credit = proven.credit;
    _ledger = proven.ledger;
    if (_spinCount != readCount) SecurityPlayerPrefs::SetInt("PlayCount", _spinCount);
    if (_credit != readCredit) SecurityPlayerPrefs::SetLong("Credit", _credit);
    if (_ledger.start != readLedger.start || _ledger.bets != readLedger.bets ||
        _ledger.wins != readLedger.wins || _ledger.rewards != readLedger.rewards) {
        _ledger.Store();
        SecurityPlayerPrefs::SetLong("WinAll", _ledger.wins);
    }
    if (proven.history) proven.history->Store();
    if (_spinCount != readCount || _credit != readCredit || proven.history)
        engine::LogWarning("Progress mended from the records that survived: credit " +
                           std::to_string(_credit) + ", " + std::to_string(_spinCount) + " spins");
}

// Every 64-bit value the game keeps (credits, totals) is a count: a stored negative one is damage and
// reads as the default.
std::int64_t Game::ReadLong(const std::string& key, std::int64_t fallback) {
    // The int read serves as the default of the long read, so a value that can only be read as an
    // int is still found. The fallback passes through an int here and must fit one.
    const int narrow = SecurityPlayerPrefs::GetInt(key, static_cast<int>(fallback));
    const std::int64_t value = SecurityPlayerPrefs::GetLong(key, narrow);
    return value < 0 ? fallback : value;
}

int Game::ReadCount(const std::string& key) {
    return std::max(0, SecurityPlayerPrefs::GetInt(key, 0));
}

platform::DateTime Game::ReadDateTime(const std::string& key, platform::DateTime fallback) const {
    const std::string text = SecurityPlayerPrefs::GetString(key, "");
    // An empty text counts as no record, and one that does not parse gives the same fallback.
    // Nothing is written here; LoadState stores the result.
    if (text.empty()) return fallback;
    return culture().ParseDateTime(text, platform::DateTimeKind::Utc).value_or(fallback);
}

void Game::Update(float) {
    if (_saveNotice) _saveNotice->Update();
    TellIfAccountMoved();
    if (!isHourly && !isDaily && freeCreditBlink) freeCreditBlink->PauseBlink();
}

void Game::SetBannerHeight(float pixels) {
    _bannerPixels = pixels;
    // Pixels become layout units by the ratio of the heights: with a WIN_SIZE.y of 1136 on a
    // screen 2272 pixels high, a banner of 100 pixels is 50 units.
    BANNER_HEIGHT = WIN_SIZE.y * pixels / static_cast<float>(engine().screen.height);
}

void Game::OnBannerHeight(float height) {
    SetBannerHeight(height);
    // Before the machine is built its first layout fits it at once; after, it eases to its fit once.
    const engine::Element* machine = _machine.Get();
    // The new height is already set, so this compares the fit it leads to with the present scale,
    // and an unchanged fit starts no easing.
    if (machine && MachineFitNow().scale != machine->localScale.y) StartRoutine(EaseMachineToFit());
}

void Game::OnVideoAdsReady() {
    // Loading waits for this callback, so no ad is requested before the ads service reports that
    // it is ready.
    if (_videoAds) _videoAds->LoadAd();
}
