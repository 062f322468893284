// The options popup: the sound switch, games-service screens, store links, the review invitation and
// the two buttons shown only when the consent or notification services need them.
#include <memory>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "game/Game.hpp"
#include "game/GoogleMobileAdsScript.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "game/UiHelpers.hpp"
#include "game/Utilities.hpp"
#include "platform/address_opener.hpp"
#include "platform/notification_service.hpp"
#include "platform/services.hpp"

using namespace ui;

namespace {

constexpr engine::Vector2 WIDE{480, 80};
constexpr engine::Color PALE_YELLOW{1, 1, 0.7f, 1};

// Handles instead of pointers, because the callbacks run later, when the popup may be gone; Get
// then gives null. The callbacks share one instance, which lives as long as any of them does.
struct SettingsScreen {
    engine::ElementHandle popup;
    engine::ElementHandle bg;
    engine::ElementHandle btn_image;
    engine::ElementHandle btn_text;
};

// Returns the placed label so that the caller can keep a handle to it, as the sound switch does to
// change its text.
engine::Element& ButtonLabel(engine::Engine& eng, engine::Element& button, const std::string& text,
                             engine::Color color) {
    return Place(
        Outlined(Game::CreateLabel(eng, "", Game::BOLD_FONT, text, 35, color, {400, 80}, MIDDLE_CENTER, 1),
                 OUTLINE),
        button, {0, 0});
}

}  // namespace

void Game::ShowSettings() {
    auto& eng = engine();
    auto screen = std::make_shared<SettingsScreen>();
    const PopupFrame frame = BuildPopupFrame(*this, *gameView, "settings", {540, 780});
    screen->bg = frame.backdrop.handle();
    auto& popup = frame.panel;
    screen->popup = popup.handle();

    // Passed to ShowInterstitial when the popup closes. The prompt needs more than 50 spins, no
    // review so far and a draw of 0 to 9, about one chance in ten. The backdrop goes last, after
    // the prompt has had its turn.
    auto afterAd = [this, screen] {
        ShowReviewAlert(!isReview && engine().random.Range(0, 99) <= 9 && _spinCount > 50);
        if (auto* backdrop = screen->bg.Get()) engine().Destroy(*backdrop);
    };
    Place(CreateButton(
              eng, "SettingsClose", "Images/bt_close", NATIVE,
              [this, screen, afterAd] {
                  PlaySound(buttonSound, 0, 1);
                  // Only the panel goes now. The backdrop stays over the machine until afterAd
                  // removes it.
                  if (auto* panel = screen->popup.Get()) engine().Destroy(*panel);
                  ShowInterstitial(afterAd);
              },
              "", ""),
          popup, {270, 390});

    Place(Outlined(CreateLabel(eng, "", TITLE_FONT, "OPTIONS", 65, {196 / 255.0f, 48 / 255.0f, 0, 1},
                               {400, 140}, MIDDLE_CENTER, 1),
                   {1, 1, 0, 0.7f}, {2, -2}),
          popup, {0, 320});

    // Created without an action, since its listener needs the handles of both the button and its
    // label, and the label can only be made once the button exists.
    auto& sound =
        Place(CreateButton(eng, "", isSound ? "Images/bt_green" : "Images/bt_gray", WIDE, nullptr, "", ""),
              popup, {0, 230});
    screen->btn_image = sound.handle();
    auto& soundText =
        ButtonLabel(eng, sound, isSound ? "SOUND ON" : "SOUND OFF", isSound ? WHITE : PALE_YELLOW);
    screen->btn_text = soundText.handle();
    // The handles are resolved at each press, not when the popup is built.
    sound.button()->AddListener(
        [this, screen] { ToggleSound(screen->btn_image.Get(), screen->btn_text.Get()); });

    // Captures the locals by reference, so it may only be called while ShowSettings runs; the
    // action itself is moved into the button. The actions passed here play the button sound
    // themselves.
    auto wide = [&](const std::string& sprite, float y, std::function<void()> action,
                    const std::string& text) {
        auto& button = Place(CreateButton(eng, "", sprite, WIDE, std::move(action), "", ""), popup, {0, y});
        ButtonLabel(eng, button, text, WHITE);
    };
    wide(
        "Images/bt_green", 130, [this] { OnAchievement(); }, "ACHIEVEMENTS");
    wide(
        "Images/bt_green", 30, [this] { OnLeaderBoard(); }, "LEADERBOARD");
    wide(
        "Images/bt_blue", -70, [this] { OnCompany(); }, "★★ MORE GAMES ★★");
    Place(Outlined(CreateLabel(eng, "", COMMON_FONT, REVIEW_TEXT, 30, WHITE, {480, 200}, MIDDLE_CENTER, 0.9f),
                   OUTLINE),
          popup, {0, -210});
    wide(
        "Images/bt_blue", -310, [this] { OnReview(); }, "WRITE A REVIEW");

    // The panel is 780 high around its centre, so its lower edge is at -390 and these buttons, at
    // -430, stand below it. At x -145 and 145 with a width of 240 they leave a gap of 50, and
    // either can be absent without moving the other.
    auto small = [&](const std::string& name, float x, std::function<void()> action,
                     const std::string& text) {
        auto& button = Place(CreateButton(eng, name, "Images/bt_gray", {240, 60}, std::move(action), "", ""),
                             popup, {x, -430});
        Place(Outlined(CreateLabel(eng, name, BOLD_FONT, text, 24, WHITE, {240, 60}, MIDDLE_CENTER, 1),
                       OUTLINE),
              button, {0, 3});
    };
    if (_adMob && _adMob->IsPrivacyOptionRequired()) {
        small(
            "Privacy Options", -145,
            [this] {
                PlaySound(buttonSound, 0, 1);
                // Checked again, because the press comes long after the check that showed the
                // button.
                if (_adMob) _adMob->ShowPrivacyOptionsForm();
            },
            "PRIVACY OPTIONS");
    }
    auto* notifications = _services.notifications;
    // Asked once, while the popup is built. A permission granted meanwhile removes the button only
    // when the options are opened again.
    if (notifications &&
        !notifications->HasUserAuthorizedPermission(platform::POST_NOTIFICATIONS_PERMISSION)) {
        small(
            "Notifications", 145,
            [this] {
                PlaySound(buttonSound, 0, 1);
                OpenNotificationSettings();
            },
            "NOTIFICATIONS");
    }
    // Has to come last: it collects the buttons the panel holds at this moment, so one added
    // afterwards would not be enlarged for small screens.
    KeepFingerSized(frame.panel);
}

// The flag flips first, as everything below reads the new value. Either element may be null; the
// switch still takes effect and is stored.
void Game::ToggleSound(engine::Element* image, engine::Element* text) {
    isSound = !isSound;
    if (image && image->image())
        image->image()->sprite =
            engine().resources().LoadSprite(isSound ? "Images/bt_green" : "Images/bt_gray");
    if (text && text->text()) {
        text->text()->text = isSound ? "SOUND ON" : "SOUND OFF";
        text->text()->color = isSound ? WHITE : PALE_YELLOW;
    }
    SecurityPlayerPrefs::SetString("isSound", isSound ? "True" : "False");
    PlaySound(buttonSound, 0, 1);
    // Needed when the sound is turned off in mid-spin: OnReelStopped stops the reel sound only
    // while isSound is true, so without this it would play on. Turned on in mid-spin, the reels
    // stay silent until the next spin, because SpinReels starts the clip.
    if (!isSound && reelSource) reelSource->Stop();
}

void Game::OpenNotificationSettings() {
    // The bridge fails where there is no such page (always, on the desktop and in the page): the
    // player is told rather than left with a button that does nothing.
    if (!_services.osBridge) return;
    const qv::Status opened = Utilities::OpenNotificationSettings(*_services.osBridge);
    if (opened) return;
    engine::LogWarning("notification settings: " + opened.error());
    ShowAlert(gameView, "NOTIFICATIONS", "This device has no notification settings for the game to open.", "OK",
              nullptr);
}

// Serves both the options button and the confirm button of the review prompt in ShowReviewAlert.
void Game::OnReview() {
    PlaySound(buttonSound, 0, 1);
    OpenStoreAddress(ReviewAddress());
}

void Game::OnCompany() {
    PlaySound(buttonSound, 0, 1);
    OpenStoreAddress(DeveloperAddress());
}

// Phones open their stores' own addresses; a desktop or a browser has no handler for those and gets
// the store's web pages instead.
std::string Game::ReviewAddress() const {
    // The result may be empty where no web address is set; OpenStoreAddress answers that with a
    // message.
    switch (engine().application.platform) {
        case engine::RuntimePlatform::Android:
            return REVIEW_URL;
        case engine::RuntimePlatform::IPhone:
            return IOS_REVIEW_URL;
        default:
            return webReviewUrl;
    }
}

// Chooses by platform just as ReviewAddress does; a platform added to one switch belongs in the
// other too.
std::string Game::DeveloperAddress() const {
    switch (engine().application.platform) {
        case engine::RuntimePlatform::Android:
            return DEVELOPER_URL;
        case engine::RuntimePlatform::IPhone:
            return IOS_DEVELOPER_URL;
        default:
            return webDeveloperUrl;
    }
}

void Game::OpenStoreAddress(const std::string& url) {
    // Tested before the opener, so the player gets an answer even where no opener exists.
    if (url.empty()) {
        ShowAlert(gameView, "STORE", "This version of the game has no store page to open.", "OK", nullptr);
        return;
    }
    if (!_services.addressOpener) return;
    // A failed opening is only logged; the player sees no message, unlike in
    // OpenNotificationSettings.
    if (const qv::Status opened = _services.addressOpener->OpenURL(url); !opened)
        engine::LogWarning(opened.error());
}
