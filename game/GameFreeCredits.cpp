// The free-credits popup: the hourly and daily rewards behind their countdowns, the rewarded video,
// the popup's own credit meter and its coins; closing it shows the ad between screens.
#include <memory>

#include "engine/engine.hpp"
#include "engine/readable.hpp"
#include "game/Blink.hpp"
#include "game/Game.hpp"
#include "game/Number.hpp"
#include "game/RewardedAdsScript.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "game/Timer.hpp"
#include "game/UiHelpers.hpp"
#include "platform/culture.hpp"
#include "platform/services.hpp"

using namespace ui;

namespace {

// The backslashes reach the formatter, where they mark the colons as plain characters: 12 minutes
// 12 seconds reads "00:12:12".
constexpr const char* COUNTDOWN = "hh\\:mm\\:ss";
constexpr const char* COLLECT_NOW = "COLLECT NOW";
constexpr const char* REMINDER_MESSAGE = "Play 💎QUORVEX🎰!";

// Does nothing when the button is gone, so a timer or tap handler may call it without checking
// whether the popup is still there.
void SetInteractable(const engine::ElementHandle& button, bool interactable) {
    if (auto* element = button.Get(); element && element->button())
        element->button()->interactable = interactable;
}

void SetLabel(const engine::ElementHandle& label, const std::string& text) {
    if (auto* element = label.Get(); element && element->text()) element->text()->text = text;
}

}  // namespace

// The parts of one opening of the popup, shared by the actions of its buttons and timers. They are
// held by handle, so an action that runs after the popup has closed finds null. The countdown
// labels and the credit meter are kept in Game itself and replaced at the next opening.
struct Game::FreeCreditsScreen {
    engine::ElementHandle popup;
    engine::ElementHandle bg;
    engine::ElementHandle hourlyButton;
    engine::ElementHandle dailyButton;
    engine::Ref<RewardedAdsScript> rewardedAds;
};

// The hourly and daily rewards differ only in these.
struct Game::Reward {
    // The first three are pointers to members of Game and the fourth to a member of the screen.
    // Code reads them as this->*reward.ready, so one set of methods serves both rewards.
    bool Game::*ready;
    platform::DateTime Game::*next;
    engine::ElementHandle Game::*timerText;
    engine::ElementHandle FreeCreditsScreen::*button;
    // Serves twice: as the name the next due time is saved under and as the label the reward is
    // booked with. Changing it loses track of the times already saved.
    const char* key;
    // The decimal divisor in the tables below keeps parts of an hour: 900,000 ms gives 0.25, where
    // whole division would give 0.
    double hours;
    int credits;
    int coins;
    int notificationId;
    const char* notificationTitle;
};

// The values follow the order of Reward's fields. The buttons and timers keep pointers to these
// two tables, which works because they last as long as the program.
const Game::Reward Game::HOURLY{&Game::isHourly,
                                &Game::hourly,
                                &Game::hourlyTimerText,
                                &FreeCreditsScreen::hourlyButton,
                                "hourly",
                                rules::HOURLY_INTERVAL_MS / 3600000.0,
                                HOURLY_REWARD,
                                20,
                                101,
                                "⏰Time to pick your Hourly Free Credits🎁!"};
const Game::Reward Game::DAILY{&Game::isDaily,
                               &Game::daily,
                               &Game::dailyTimerText,
                               &FreeCreditsScreen::dailyButton,
                               "daily",
                               rules::DAILY_INTERVAL_MS / 3600000.0,
                               DAILY_REWARD,
                               30,
                               102,
                               "⏰Daily Free Credits🎁 are ready!"};

// Builds the popup afresh at each opening. The buttons' actions hold the shared screen record, so
// it lives on after this method returns.
void Game::ShowFreeCredits() {
    auto& eng = engine();
    auto screen = std::make_shared<FreeCreditsScreen>();
    const PopupFrame frame = BuildPopupFrame(*this, *freeView, "freeCredits", {540, 600});
    screen->bg = frame.backdrop.handle();
    auto& popup = frame.panel;
    screen->popup = popup.handle();

    Place(CreateButton(
              eng, "FreeCreditsClose", "Images/bt_close", NATIVE, [this, screen] { CloseFreeCredits(screen); }, "", ""),
          popup, {270, 300});
    Place(CreateImage(eng, "", "Images/txt_freecredits", NATIVE, WHITE, SLICED), popup, {0, 240});

    // The faint eights share the meter's font, size, width, alignment and offset, so the lit
    // digits fall exactly on them. Change both labels together.
    auto& box = Place(CreateImage(eng, "", "Images/number_bg", {480, 60}, WHITE, SLICED), popup, {0, 150});
    Place(CreateLabel(eng, "", NUMBER_FONT, "888,888,888", 45, COLOR_FADE, {440, 60}, MIDDLE_RIGHT, 1), box,
          {0, 3})
        .AddComponent<engine::Readable>(engine::Readable::Role::Hidden);  // the faint segments, for the eye
    auto& meter =
        Place(Outlined(CreateLabel(eng, "", NUMBER_FONT, "", 45, {1, 0, 0, 1}, {440, 60}, MIDDLE_RIGHT, 1),
                       {150 / 255.0f, 0, 0, 1}),
              box, {0, 3});
    auto& number = meter.AddComponent<Number>(culture());
    number.countsInOneStep = isReducedMotion;
    // CollectReward and the video reward count the credits up through this pointer, so it has to
    // follow the meter of the newest popup.
    creditNumber_free = &number;
    number.SetNumber(_credit);
    number.SetAudio([this] { StartRoutine(PlayCreditSound()); });
    Place(
        Outlined(CreateLabel(eng, "", COMMON_FONT, "CREDIT", 30, WHITE, {440, 60}, MIDDLE_LEFT, 1), OUTLINE),
        box, {0, 0});

    BuildRewardButton(screen, HOURLY, popup, 50, "HOURLY " + std::to_string(HOURLY_REWARD) + " FREE CREDITS",
                      "HourlyObject", "00:12:12");
    BuildRewardButton(screen, DAILY, popup, -70, "DAILY " + std::to_string(DAILY_REWARD) + " FREE CREDITS",
                      "DailyObject", "00:00:00");

    // Made without an action, because the tap needs the ad component, which can be added once the
    // button exists. The listener is attached further down.
    auto& video =
        Place(CreateButton(eng, "RewardAds", "Images/bt_green", {480, 110}, nullptr, "", "Images/bt_gray"),
              popup, {0, -195});
    Place(Outlined(CreateLabel(eng, "", COMMON_FONT,
                               "WATCH VIDEO &        \n     GET " + std::to_string(AD_REWARD) + " CREDITS",
                               35, WHITE, {400, 100}, MIDDLE_CENTER, 0.9f),
                   OUTLINE),
          video, {0, 0});
    auto& rewarded = video.AddComponent<RewardedAdsScript>(_services.ads, _services.videoAds);
    screen->rewardedAds = &rewarded;
    // Loading starts as the popup opens, to give the video time to arrive. A tap before that gets
    // the "Not Ready" alert.
    rewarded.LoadAd();
    video.button()->AddListener([this, screen] { OnVideo(screen); });
    KeepFingerSized(popup);
}

void Game::OnFreeCredits() {
    PlaySound(buttonSound, 0, 1);
    ShowFreeCredits();
    if (creditNumber_free) creditNumber_free->SetNumber(_credit);
    // Cleared at each opening from here: a video watched last time must not spare the player the
    // ad when this popup closes.
    isAdShown = false;
}

// Builds one reward's button with its countdown. A ready reward starts enabled with COLLECT NOW;
// otherwise the button is off and shows the waiting text until the timer writes to the label.
void Game::BuildRewardButton(const std::shared_ptr<FreeCreditsScreen>& screen, const Reward& reward,
                             engine::Element& popup, float y, const std::string& caption,
                             const std::string& name, const std::string& waiting) {
    auto& eng = engine();
    auto& button = Place(CreateButton(eng, name, "Images/bt_blue", {480, 100}, nullptr, "", "Images/bt_gray"),
                         popup, {0, y});
    // A shared pointer has no ->* operator, hence the get().
    screen.get()->*reward.button = button.handle();
    button.button()->interactable = this->*reward.ready;
    Place(
        Outlined(CreateLabel(eng, "", COMMON_FONT, caption, 27, WHITE, {400, 60}, MIDDLE_CENTER, 1), OUTLINE),
        button, {0, 22});
    auto& countdown =
        Place(Outlined(CreateLabel(eng, "", COMMON_FONT, this->*reward.ready ? COLLECT_NOW : waiting, 40,
                                   WHITE, {400, 60}, MIDDLE_CENTER, 1),
                       OUTLINE),
              button, {0, -12});
    this->*reward.timerText = countdown.handle();
    // The timer sits on the countdown label itself, and CollectReward finds it again through
    // timerText.
    auto& timer = countdown.AddComponent<Timer>(*_services.clock);
    // The actions outlive this call, so they keep the address of the static table instead of the
    // reference parameter.
    const Reward* which = &reward;
    timer.SetTimer(
        this->*reward.next, &countdown, [this, screen, which] { OnRewardReady(screen, *which); }, "",
        COUNTDOWN);
    button.button()->AddListener([this, screen, which] { CollectReward(screen, *which); });
}

// Runs when the countdown ends. It sets the flag that CollectReward checks before it enables the
// button, so a tap that gets through finds the reward ready.
void Game::OnRewardReady(const std::shared_ptr<FreeCreditsScreen>& screen, const Reward& reward) {
    this->*reward.ready = true;
    SetLabel(this->*reward.timerText, COLLECT_NOW);
    SetInteractable(screen.get()->*reward.button, true);
    if (freeCreditBlink) freeCreditBlink->ResumeBlick();
}

// Pays a ready reward and starts its next wait: the due time is set and saved, the credits are
// booked, then the button goes off and the timer starts again. When that timer ends, OnRewardReady
// opens the button once more.
void Game::CollectReward(const std::shared_ptr<FreeCreditsScreen>& screen, const Reward& reward) {
    // The flag, not the look of the button, decides: a second tap during the wait pays nothing.
    if (!(this->*reward.ready)) return;
    PlaySound(buttonSound, 0, 1);
    // Read once and used for both the due time and the reminder, so the two agree. An interval of
    // 0.25 hours gives a reminder in 900 seconds.
    const platform::DateTime now = UtcNow();
    this->*reward.next = now.AddHours(reward.hours);
    SecurityPlayerPrefs::SetString(reward.key, culture().FormatDateTime(this->*reward.next));
    // Booked before the meter moves, because the meter counts up to _credit.
    BookReward(reward.credits, reward.key);
    ShowCreditAtOnce();
    if (creditNumber_free) creditNumber_free->SetNumberWithAnimation(_credit, [this] { AfterRewardCount(); });
    this->*reward.ready = false;
    SetInteractable(screen.get()->*reward.button, false);
    if (auto* label = (this->*reward.timerText).Get())
        if (auto* timer = label->GetComponent<Timer>()) timer->Reset(this->*reward.next);
    isRunningEffect = true;
    StartRoutine(ShowCoins(freeView, reward.coins, 0));
    RemindOfReward(reward, now);
}

// The service takes a delay in whole seconds, not a time of day; the cast drops any fraction.
void Game::RemindOfReward(const Reward& reward, platform::DateTime now) {
    SendNotification(reward.notificationId,
                     static_cast<std::int64_t>((this->*reward.next - now).TotalSeconds()),
                     reward.notificationTitle, REMINDER_MESSAGE);
}

// Runs when the meter has finished counting and lowers the flag, which ends the coin shower. The
// player can be asked for a review from the 51st spin on, if isReview is not set and the draw
// gives 0, 1 or 2.
void Game::AfterRewardCount() {
    isRunningEffect = false;
    ShowReviewAlert(!isReview && engine().random.Range(0, 99) <= 2 && _spinCount > 50);
}

void Game::OnVideo(const std::shared_ptr<FreeCreditsScreen>& screen) {
    PlaySound(buttonSound, 0, 1);
    if (screen->rewardedAds && screen->rewardedAds->IsLoaded()) {
        // The action holds the game and not the screen, so the reward is paid even if the popup
        // has gone by the time the video ends.
        screen->rewardedAds->ShowAd([this](bool completed) { OnVideoReward(completed); });
    } else {
        ShowAlert(freeView, "Not Ready", "Ad is not ready yet. Please try a little later.", "OK", nullptr);
    }
}

// A video broken off pays nothing and leaves isAdShown as it was, so closing the popup can still
// bring the ad between screens.
void Game::OnVideoReward(bool completed) {
    if (!completed) return;
    PlaySound(creditSound, 0.1f, 1);
    // The credits are booked before the alert appears. COLLECT merely shows them, so a player who
    // leaves without tapping it has still been paid.
    BookReward(AD_REWARD, "video");
    // Tells CloseFreeCredits that the player has just watched an ad and is not to get another.
    isAdShown = true;
    ShowAlert(freeView, "FREE CREDITS EARNED", "You've earned " + std::to_string(AD_REWARD) + " credits!",
              "COLLECT", [this] {
                  ShowCreditAtOnce();
                  if (creditNumber_free)
                      creditNumber_free->SetNumberWithAnimation(_credit, [this] { AfterRewardCount(); });
                  // The shower only runs while the effect flag is up, as for the hourly and daily rewards.
                  isRunningEffect = true;
                  StartRoutine(ShowCoins(freeView, 20, 0));
              });
}

// Closes in two steps: the panel goes at once, while the backdrop stays until the ad between
// screens has called back. After a rewarded video there is no ad, and both go together.
void Game::CloseFreeCredits(const std::shared_ptr<FreeCreditsScreen>& screen) {
    PlaySound(buttonSound, 0, 1);
    // Puts the meter at the full credit, in case it was still counting up.
    if (creditNumber_free) creditNumber_free->SetNumber(_credit);
    isRunningEffect = false;
    if (auto* popup = screen->popup.Get()) engine().Destroy(*popup);
    if (isAdShown) {
        if (auto* bg = screen->bg.Get()) engine().Destroy(*bg);
        return;
    }
    // The action keeps its own copy of the shared screen, because it needs the backdrop's handle
    // after the panel and its buttons are gone.
    ShowInterstitial([this, screen] {
        // At most one thing follows the ad. The review comes first; failing that, the promotion
        // may be fetched, from an OpenCount of 6 on and on a draw below 30.
        const bool reviewDue = engine().random.Range(0, 99) <= 4 && !isReview && _spinCount > 50;
        const int openCount = SecurityPlayerPrefs::GetInt("OpenCount", 0);
        if (reviewDue)
            ShowReviewAlert(true);
        else if (openCount > 5 && engine().random.Range(0, 99) < 30)
            StartRoutine(WWWBannerInfo());
        // Goes last, whichever branch was taken; without this the dimmed backdrop would stay over
        // the screen.
        if (auto* bg = screen->bg.Get()) engine().Destroy(*bg);
    });
}
