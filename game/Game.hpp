// The one main component of the machine: it holds the whole play state, every reference to the
// screen's elements and service components, and the operations of the spin cycle, the result
// presentation, the screens, the dialogs and the service glue. Its source is divided by subsystem:
//   Game.cpp                creation, activation, start, per-frame duty, preference keys
//   GameFactory.cpp         CreateImage / CreateButton / CreateLabel
//   GameSpin.cpp            GetWin, StartSpin, stop selection, reel callbacks, bets
//   GamePresentation.cpp    UpdateResult, lamps, coins, payline cycle, sounds
//   GameView.cpp            InitGameView
//   GameScreen.cpp          the screen metrics, laid out again on every screen change
//   GameDialogs.cpp         ShowAlert, ShowConfirm
//   GameFreeCredits.cpp     ShowFreeCredits
//   GameSettings.cpp        ShowSettings, OnReview, OnCompany
//   GameReview.cpp          Language, ShowReviewAlert
//   GameServices.cpp        games service, notifications, pause and resume
//   GameLeaderboard.cpp     ShowLeaderboard: the board by tab, the player's row lit
//   GameAchievements.cpp    ShowAchievements: the seven, locked and unlocked, with their rarity
//   GameAccount.cpp         ShowAccount: sign-in, display name, transfer codes
//   GameRecovery.cpp        the spin booked when it starts, its recovery after a crash, the ledger
//   GameRecall.cpp          ShowRecall: the last spins
//   GameOdds.cpp            ShowOdds: return to player, hit frequency and each pay's chance
//   GameCrossPromotion.cpp  WWWBannerInfo, WWWBannerImage, ShowBanner, the check on resume
//   GameAds.cpp             ShowInterstitial
//   GameConstants.cpp       the constants taken from the build settings
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio.hpp"
#include "engine/element.hpp"
#include "engine/math.hpp"
#include "engine/routine.hpp"
#include "game/GamesScreens.hpp"
#include "game/Ledger.hpp"
#include "game/MachineFit.hpp"
#include "game/SpinRecord.hpp"
#include "game/rules/Machine.hpp"
#include "game/rules/Play.hpp"
#include "platform/date_time.hpp"

namespace ui {
struct PopupFrame;
}
namespace platform {
struct Services;
class Culture;
enum class NotificationStatus;
}  // namespace platform
namespace play {
struct PlayEvent;
}

class Reel;
class Number;
class Blink;
class Timer;
class GoogleMobileAdsScript;
class VideoAdsScript;
class RewardedAdsScript;
class SaveNotice;

class Game : public engine::Component {
  public:
    // Rules of the machine, fixed at build time.
    static constexpr std::int64_t CREDITS = rules::STARTING_CREDITS;
    static constexpr int HOURLY_REWARD = rules::HOURLY_REWARD;
    static constexpr int DAILY_REWARD = rules::DAILY_REWARD;
    static constexpr int AD_REWARD = rules::AD_REWARD;
    static constexpr int REEL_COUNT = rules::REEL_COUNT;
    static constexpr int MULTIPLE = rules::MULTIPLE;
    static constexpr int PAYLINES = rules::PAYLINES;
    static constexpr const char* NUMBER_FONT = "Fonts/Digital-7MonoA";
    static constexpr const char* COMMON_FONT = "Fonts/Exo2-Bold";
    static constexpr const char* TITLE_FONT = "Fonts/Titania-Regular";
    static constexpr const char* BOLD_FONT = "Fonts/Exo2-ExtraBold";
    static constexpr const char* PROJECT_NAME = "QUORVEX";
    static constexpr const char* PROJECT_ID = "qv";
    static constexpr const char* PROJECT_VERSION = "1.2.5";
    static constexpr const char* DEVELOPER_CODE = "morvane";
    static const std::string APPLE_ID;
    static const std::string APP_ID;
    static const std::string CROSS_URL;
    static const std::string REVIEW_URL;
    static const std::string DEVELOPER_URL;
    // The review page in the other phone platform's store.
    static const std::string IOS_REVIEW_URL;
    static const std::string IOS_DEVELOPER_URL;
    // Their web pages (build settings, https or empty).
    static const std::string WEB_REVIEW_URL;
    static const std::string WEB_DEVELOPER_URL;

    // What the scene assigns to the component before it is activated: its sound clips and the two ad
    // components on the same object.
    struct SceneSetup {
        std::shared_ptr<engine::AudioClip> buttonSound;
        std::shared_ptr<engine::AudioClip> stopSound;
        std::shared_ptr<engine::AudioClip> winSound;
        std::shared_ptr<engine::AudioClip> creditSound;
        std::vector<std::shared_ptr<engine::AudioClip>> reelSound;
        VideoAdsScript* videoAds = nullptr;
        GoogleMobileAdsScript* adMob = nullptr;
        bool reducedMotion = false;  // the player asked for less motion
    };

    // The services are the phone's (or their stand-ins); they outlive the component.
    Game(platform::Services& services, SceneSetup scene);
    ~Game() override;

    // --- Fields, in the machine's declaration order ---------------------------------------------
    engine::Color COLOR_FADE;
    engine::Vector2 SAFE_SIZE;
    engine::Vector2 SAFE_POSITION;
    engine::Vector2 WIN_SIZE;
    float BANNER_HEIGHT = 0.0f;

    // Configured assets: assigned by the scene before the component is activated.
    std::shared_ptr<engine::AudioClip> buttonSound;
    std::shared_ptr<engine::AudioClip> stopSound;
    std::shared_ptr<engine::AudioClip> winSound;
    std::shared_ptr<engine::AudioClip> creditSound;
    std::vector<std::shared_ptr<engine::AudioClip>> reelSound;

    engine::AudioSource* audioSource = nullptr;
    engine::AudioSource* reelSource = nullptr;

    engine::Element* gameView = nullptr;
    engine::Element* freeView = nullptr;
    engine::Element* bannerView = nullptr;

    bool isSound = false;
    bool isReview = false;
    bool isAdShown = false;
    bool isSpinning = false;
    bool isRunningEffect = false;
    // A win is shown still: no coin shower or lamp chase, the winning lines and symbols lit steadily,
    // the meters set without their long count. The reels still spin.
    bool isReducedMotion = false;
    int _spinCount = 0;

    engine::Ref<Number> creditNumber_main;
    engine::Ref<Number> creditNumber_free;
    engine::Ref<Number> winNumber;
    engine::Text* betNumber = nullptr;
    engine::Ref<Blink> freeCreditBlink;
    std::vector<engine::Ref<Reel>> reels;
    std::vector<engine::Element*> paylineImages;
    std::vector<engine::Element*> lightImages;

    platform::DateTime hourly;
    platform::DateTime daily;
    engine::ElementHandle hourlyTimerText;  // labels of the free-credits screen, gone when it closes
    engine::ElementHandle dailyTimerText;
    bool isHourly = false;
    bool isDaily = false;

    std::int64_t _credit = 0;
    int _payline = 0;
    int _bet = 0;
    int _win = 0;
    std::array<rules::Strip, rules::REEL_COUNT> REEL{};
    std::array<std::array<int, rules::REEL_COUNT>, rules::PAYLINES> PAYLINE{};
    std::array<int, rules::REEL_COUNT> _reelIndex{};
    std::array<rules::Column, rules::REEL_COUNT> _reelItem{};
    std::array<int, rules::REEL_COUNT> _reelStatus{};
    std::array<rules::Markers, rules::PAYLINES> _winPosition{};
    std::array<int, rules::PAYLINES> _winType{};
    std::array<int, rules::PAYLINES> _winPayline{};
    bool isBanner = false;
    std::array<std::string, 7> achievementID;

    // Configured references: the scene's ad components.
    VideoAdsScript* _videoAds = nullptr;
    GoogleMobileAdsScript* _adMob = nullptr;

    // --- Element factory ------------------------------------------------------------------------
    static engine::Element& CreateImage(engine::Engine& engine, const std::string& name,
                                        const std::string& file, engine::Vector2 size, engine::Color color,
                                        int type);
    static engine::Element& CreateImage(engine::Engine& engine, const std::string& name,
                                        const std::string& file, engine::Vector2 size, int type);
    static engine::Element& CreateButton(engine::Engine& engine, const std::string& name,
                                         const std::string& file, engine::Vector2 size,
                                         std::function<void()> callback, const std::string& pressed,
                                         const std::string& disabled);
    static engine::Element& CreateButton(engine::Engine& engine, const std::string& name,
                                         std::shared_ptr<engine::Sprite> sprite, engine::Vector2 size,
                                         std::function<void()> callback, const std::string& pressed,
                                         const std::string& disabled);
    static engine::Element& CreateLabel(engine::Engine& engine, const std::string& name,
                                        const std::string& font, const std::string& label, int font_size,
                                        engine::Color color, engine::Vector2 label_size, int anchor,
                                        float line_space);
    static engine::Element& CreateLabel(engine::Engine& engine, const std::string& name,
                                        const std::string& font, const std::string& label, int font_size,
                                        engine::Color color, bool bestFit, int anchor, float line_space);

    // --- Engine moments -------------------------------------------------------------------------
    void Awake() override;     // creation
    void OnEnable() override;  // activation, the first time only
    void Start() override;     // start
    void Update(float dt) override;
    void OnApplicationPause(bool paused) override;
    // A new screen size, safe area or density (a page resized, a phone turned): the metrics are
    // computed again and everything built from them laid out again; the play state, the open popups
    // and a spin under way carry on as they were.
    void OnScreenChange() override;

    // --- Operations (public so that the desktop program, the automation and tests can drive the
    // machine the way its buttons do) --------------------------------------------------------------
    void StartSpin();
    void OnBetOne();
    void OnBetMax();
    void ShowFreeCredits();
    void ShowSettings();
    void OnReview();
    void OnCompany();
    // The address the store buttons open on this platform.
    std::string ReviewAddress() const;
    std::string DeveloperAddress() const;
    void OpenStoreAddress(const std::string& url);
    void OnLeaderBoard();
    void OnAchievement();
    // The game's own games-service screens. ShowAccount with a continuation is the interactive
    // sign-in: its SIGN IN button signs in, then runs it.
    void ShowLeaderboard(platform::BoardSpan span = platform::BoardSpan::AllTime);
    void ShowAchievements();
    void ShowAccount(std::function<void()> afterSignIn = nullptr);
    const GamesScreensView& gamesScreens() const;

    void GetWin();
    void SpinReels();
    void OnReelBroke(int gap, int tag);
    void OnReelStopped(int tag);
    void StopSpin();

    void UpdateResult();
    engine::Routine ShowLightEffect(int stage);
    void ShowWinStill();
    void ClearWinStill();
    engine::Routine ShowCoins(engine::Element* view, int total, int stage);
    engine::Routine RunPaylineEffect(int line);
    engine::Routine HighlightPayline(int lines, float delay);
    void PlaySound(const std::shared_ptr<engine::AudioClip>& clip, float delay, float volumn);
    engine::Routine PlayCreditSound();

    void InitGameView();
    // Whether an alert or a confirmation is open over the machine or the free-credits screen.
    bool IsDialogOpen() const;
    void ShowAlert(engine::Element* view, const std::string& title, const std::string& body,
                   const std::string& ok, std::function<void()> callback);
    void ShowConfirm(engine::Element* view, const std::string& title, const std::string& body,
                     const std::string& cancel, const std::string& ok, std::function<void()> callback);
    std::string Language() const;
    void ShowReviewAlert(bool condition);

    // Runs callback once the full-screen ad between screens has gone, or at once when none can show.
    void ShowInterstitial(std::function<void()> callback);

    // Notifications and cross-promotion.
    engine::Routine RequestNotificationPermission();
    void SendNotifications();
    void SendNotification(int id, std::int64_t delaySecond, const std::string& title,
                          const std::string& message);
    void SendNotification(int id, const std::string& fireDate, const std::string& title,
                          const std::string& message);
    engine::Routine WWWBannerInfo();
    engine::Routine WWWBannerImage(std::string imageUrl, std::string bannerLink);
    void ShowBanner(std::shared_ptr<engine::Sprite> picture, std::string bannerLink);
    // The cross-promotion request address without its platform and language: CROSS_URL, unless a test
    // or a development run points the game at a local promotion server.
    std::string crossUrl = CROSS_URL;
    // The store pages a desktop or a browser opens instead of the phones' store addresses, which they
    // cannot open; empty when the build names none.
    std::string webReviewUrl = WEB_REVIEW_URL;
    std::string webDeveloperUrl = WEB_DEVELOPER_URL;

    // Callbacks of the services.
    void OnBannerHeight(float height);
    void OnSignIn(int status);
    void OnVideoAdsReady();

    platform::Services& services() const { return _services; }

    // Where popup panels sit: the safe area's centre, raised by half the banner.
    engine::Vector2 PopupCentre() const;
    // The scale at which a target of `size` design units covers a finger's 44 CSS pixels (the page's,
    // a phone's density-independent ones) each way; never below 1, and 1 on a screen of no known density.
    float TouchScale(engine::Vector2 size) const;
    // A popup panel's scale: 1 on a tall screen; on a wide one, what its smallest target needs, as far
    // as the room above the banner allows.
    float PopupScale(engine::Vector2 panelSize, engine::Vector2 smallestTarget) const;
    // Keeps every button on the panel large enough for a finger, and wholly in the safe area however
    // much it grew, now and after every screen change; on a landscape screen the panel is paged so that
    // its text stays readable (PopupPages).
    void KeepFingerSized(engine::Element& panel);
    // Every element kept laid out placed again at the screen as it is, as after a page is turned.
    void LayOutAgain();
    // Places element from the screen metrics now, and again after every screen change while it lives.
    void KeepLaidOut(engine::Element& element, std::function<void(engine::Element&)> place);

    // The recall of the last spins, over the machine.
    void ShowRecall();
    // The machine's odds, worked out exactly, over the recall.
    void ShowOdds();
    // The odds page's figures as it writes them in the player's culture: "86.43%"; "12.5" or "4,840"
    // spins for a chance per spin, "NEVER" for none.
    std::string OddsPercent(long double probability) const;
    std::string OddsOnceIn(long double perSpin) const;
    // Now, by the clock the game's timers run on.
    platform::DateTime UtcNow() const;
    // The books as they stand, the spin under way included.
    const Ledger& ledger() const { return _ledger; }
    // The credit as booked: `_credit`, plus the win of a spin under way that the meter has not been
    // paid yet.
    std::int64_t BookedCredit() const;

  private:
    void Activate();
    // The machine's size and place for the screen and the banner as they are now, set at once or eased
    // to over a few frames (when a banner arrives that needs the room).
    MachineFit MachineFitNow() const;
    // WIN_SIZE, SAFE_SIZE, SAFE_POSITION, the camera and the banner's estimated height, from the
    // engine's screen.
    void ComputeScreenMetrics();
    struct LaidOut {
        engine::ElementHandle element;
        std::function<void(engine::Element&)> place;
    };
    std::vector<LaidOut> _laidOut;
    float _bannerPixels = 0;  // the banner's height as it last reported it; 0 while none has loaded
    void SetBannerHeight(float pixels);
    // Shrinks the machine, its top kept in place, just enough for its lower edge to clear the banner.
    void FitMachineAboveBanner();
    engine::Routine EaseMachineToFit();
    // The machine's five buttons: in their row on the cabinet, or on a wide screen in two columns
    // beside it, each as large as a finger needs.
    void LayOutMachineButtons();
    engine::ElementHandle _machine;
    struct MachineButton {
        engine::ElementHandle element;
        engine::Vector2 onCabinet;  // its place in the row, in the machine's units
        int column;                 // on a wide screen: 0 left, 1 right
        int row;                    // from the bottom
    };
    std::vector<MachineButton> _machineButtons;
    // A popup panel's close button in its top-right corner and its title across the top.
    void AddCloseAndTitle(const ui::PopupFrame& frame, const std::string& closeName, const std::string& title);
    // The recall's rows, made anew when a spin it shows under way has stopped.
    void FillRecallRows();
    void AddRecallRow(engine::Element& rows, const SpinRecord& record, float y);
    void AddRecallWindow(engine::Element& row, const rules::Window& window, const std::vector<PayingLine>& paying);
    engine::ElementHandle _recallRows;
    void LoadState();
    void LoadBooks();
    void RegisterNotificationChannel();
    void SignIn();
    void ReportWin(std::int64_t totalWinnings);
    void CountFinished();
    void ShowCreditAtOnce();
    void OnResume();

    // The free-credits button's action, also taken by a spin that lacks the credits for its bet.
    void OnFreeCredits();
    struct FreeCreditsScreen;
    struct Reward;
    static const Reward HOURLY;
    static const Reward DAILY;
    void BuildRewardButton(const std::shared_ptr<FreeCreditsScreen>& screen, const Reward& reward,
                           engine::Element& popup, float y, const std::string& caption,
                           const std::string& name, const std::string& waiting);
    void OnRewardReady(const std::shared_ptr<FreeCreditsScreen>& screen, const Reward& reward);
    // The notification that a reward, collected or pending, is ready again at its next time.
    void RemindOfReward(const Reward& reward, platform::DateTime now);
    void CollectReward(const std::shared_ptr<FreeCreditsScreen>& screen, const Reward& reward);
    void AfterRewardCount();
    void OnVideo(const std::shared_ptr<FreeCreditsScreen>& screen);
    void OnVideoReward(bool completed);
    void CloseFreeCredits(const std::shared_ptr<FreeCreditsScreen>& screen);
    void ToggleSound(engine::Element* image, engine::Element* text);
    void OpenNotificationSettings();
    enum class GamesScreen { Leaderboard, Achievements };
    void ShowGamesScreen(GamesScreen screen);
    // The leaderboard's answer for one tab; a later tab or a closed screen drops an earlier answer.
    void OnBoard(int request, qv::Result<platform::Board> board);
    void FillBoardRows();
    void AddBoardRow(engine::Element& rows, const platform::BoardRow& row, float y);
    void SelectBoardTab(platform::BoardSpan span);
    void OnAchievements(int request, qv::Result<std::vector<platform::AchievementInfo>> list);
    void FillAchievementRows();
    void SignInFromAccount(std::function<void()> afterSignIn);
    void SaveDisplayName();
    void MakeTransferCode();
    void TakeAccountByCode();
    void ShowAccountWords();
    // Words of the service's standing; empty when there is nothing to say.
    std::string ConnectionWords() const;
    struct GamesScreenParts;
    std::unique_ptr<GamesScreenParts> _gamesParts;
    mutable GamesScreensView _gamesView;
    int _gamesRequest = 0;  // numbers each load, so that only the latest answer is shown
    void ScheduleNotification(int id, platform::NotificationStatus status, const std::string& title,
                              const std::string& message, platform::DateTime fireTime);

    const platform::Culture& culture() const;
    // 64-bit values are read in two steps: as a 32-bit value with the default, which then serves as
    // the default of the 64-bit read.
    static std::int64_t ReadLong(const std::string& key, std::int64_t fallback);
    static int ReadCount(const std::string& key);  // 0 when missing, damaged or negative
    platform::DateTime ReadDateTime(const std::string& key, platform::DateTime fallback) const;

    // A spin is booked when it starts: the pending record, the keys as they will stand at its end,
    // the recall and the ledger, in one save. Its end only marks it complete.
    void BookSpinAtStart();
    void MarkSpinComplete();
    // A result that no spin booked at its start (the operation called on its own) is booked whole.
    void BookResultAtEnd();
    // A start that finds a spin not marked complete puts its stops and win back...
    void LoadPendingSpin();
    // ...and, once the screen stands, presents it as its end would have.
    void FinishRecoveredSpin();
    // A reward's credits, booked with its source ("hourly", "daily", "video") for the games service.
    void BookReward(int credits, const char* source);
    // A booked spin or reward, told to the games service at its booking so that its outbox record goes
    // into the same save.
    void RecordPlay(const play::PlayEvent& event);
    std::int64_t UnixMillisecondsNow() const;
    // The store was replaced by the progress of an account taken from another device: the machine
    // goes on from it.
    void ReloadProgress();
    // Says once, in the game's own alert, that the games account was taken to another device.
    void TellIfAccountMoved();

    platform::Services& _services;
    bool _activated = false;
    Ledger _ledger;
    std::optional<SpinRecord> _bookedSpin;  // booked at its start, not yet marked complete
    std::unique_ptr<SaveNotice> _saveNotice;  // from the start on
    bool _recoveredCounting = false;        // a spin finished at start is counting its win in
    bool _toldAccountMoved = false;
};
