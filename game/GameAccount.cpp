// The account: the interactive sign-in, the player's display name (checked before it is sent), the
// transfer code that moves the account with its progress to another device, and the code another
// device gave, to take the account here.
#include <utility>

#include "engine/engine.hpp"
#include "engine/text_field.hpp"
#include "game/Game.hpp"
#include "game/GamesScreenParts.hpp"
#include "game/UiHelpers.hpp"
#include "platform/display_name.hpp"
#include "platform/services.hpp"

using namespace ui;

namespace {

// The rows that ShowAccount lays on this panel run from y 300 down to -355, so a smaller height or
// an added row means moving them as well.
constexpr engine::Vector2 PANEL{540, 820};
constexpr engine::Color WORDS{0.85f, 0.9f, 1, 1};
constexpr engine::Color WARNING{1, 0.85f, 0.3f, 1};
constexpr engine::Color FIELD{0, 0, 0.1f, 0.6f};
constexpr engine::Color CODE{1, 1, 0.4f, 1};
// Besides being the hint under the name field, this is the value ShowAccountWords compares with to
// tell the hint from a failure, so it must be assigned unchanged.
constexpr const char* NAME_RULE = "3 to 16 letters, digits, spaces and - _ . '";

// A label that has gone with its screen is skipped, so an answer from the service may still call
// this after the player has closed the account.
void SetWords(const engine::ElementHandle& label, const std::string& words, bool warning = false) {
    if (auto* e = label.Get(); e && e->text()) {
        e->text()->text = words;
        e->text()->color = warning ? WARNING : WORDS;
    }
}

// Gives an empty string when the element or its text field is missing, which lets gamesScreens ask
// for the values while no account screen is open.
std::string FieldValue(const engine::ElementHandle& field) {
    auto* e = field.Get();
    auto* text = e ? e->GetComponent<engine::TextField>() : nullptr;
    return text ? text->value() : "";
}

// A handle that still resolves is not enough: an element already marked destroyed counts as closed
// too.
bool Open(const engine::ElementHandle& popup) {
    const auto* e = popup.Get();
    return e && !e->IsDestroyed();
}

// Strips spaces at both ends and keeps those inside; tabs and line breaks stay. For "  AB 12 " the
// first kept index is 2 and the last 6, so 6 - 2 + 1 = 5 characters remain: "AB 12". Text of
// spaces alone has to return early, because substr throws when its start is npos.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// Serves both as the standing line at the top of the account and as the reason shown when an
// action finds no games service, so the null case needs words of its own.
std::string Game::ConnectionWords() const {
    auto* games = _services.games;
    if (!games) return "There is no games service on this device.";
    switch (games->Connection()) {
        case platform::GamesConnection::Local:
            return "Signed in on this device only.";
        case platform::GamesConnection::Online:
            return "Signed in. The games server checks your play.";
        case platform::GamesConnection::Offline:
            return "Offline: your play is kept and sent once the network is back.";
        case platform::GamesConnection::SignedOut:
            return "Not signed in.";
        case platform::GamesConnection::MovedAway:
            return "This account was moved to another device. What you play here stays on this device.";
    }
    return "";
}

// A continuation turns the screen into the interactive sign-in: the main button then signs in and
// runs it, and without one the button saves the name. The continuation is stored in the parts
// because the buttons, the fields and the transfer code's answer all look it up there later.
void Game::ShowAccount(std::function<void()> afterSignIn) {
    auto& eng = engine();
    auto& parts = *_gamesParts;
    // An account still open is removed at once, before its handles in the parts are overwritten by
    // those of the new screen.
    if (auto* open = parts.account.Get()) eng.DestroyImmediate(*open);
    const PopupFrame frame = BuildPopupFrame(*this, *gameView, "account", PANEL);
    auto& popup = frame.panel;
    parts.account = frame.backdrop.handle();
    parts.afterSignIn = std::move(afterSignIn);
    AddCloseAndTitle(frame, "AccountClose", "ACCOUNT");
    AccountView& view = _gamesView.account;
    // Starts from a blank view, so a transfer code or message from an earlier opening does not
    // reappear.
    view = {};
    view.signingIn = parts.afterSignIn != nullptr;
    view.nameWords = NAME_RULE;

    // These labels start empty and are handed back as handles, since the service may answer after
    // the popup has gone; ShowAccountWords fills them from the view.
    auto words = [&](const std::string& name, float y, float height) {
        return Place(Outlined(CreateLabel(eng, name, COMMON_FONT, "", 20, WORDS, {480, height}, MIDDLE_CENTER,
                                          0.9f),
                              OUTLINE),
                     popup, {0, y})
            .handle();
    };
    auto caption = [&](const char* text, float y) {
        Place(Outlined(CreateLabel(eng, "", COMMON_FONT, text, 22, CAPTION, {480, 34}, MIDDLE_CENTER, 1),
                       OUTLINE),
              popup, {0, y});
    };
    auto button = [&](const std::string& name, const char* text, const std::string& sprite,
                      engine::Vector2 size, engine::Vector2 at,
                      std::function<void()> action) -> engine::Element& {
        auto& b = Place(CreateButton(eng, name, sprite, size, std::move(action), "", ""), popup, at);
        Place(Outlined(CreateLabel(eng, "", BOLD_FONT, text, 28, WHITE, {size.x - 30, size.y - 10},
                                   MIDDLE_CENTER, 1),
                       OUTLINE),
              b, {0, 0});
        return b;
    };
    // A box that takes the focus when tapped (a button, so a key or a screen reader reaches it too),
    // with its text field inside.
    auto field = [&](const std::string& name, const std::string& placeholder, std::size_t maxLength, float y,
                     const std::string& value) {
        auto& box = Place(CreateButton(eng, name, "", {440, 60}, nullptr, "", ""), popup, {0, y});
        box.image()->color = FIELD;
        auto& label =
            Place(CreateLabel(eng, name + "Text", COMMON_FONT, "", 30, WHITE, {420, 56}, MIDDLE_CENTER, 1),
                  box, {0, 0});
        label.text()->raycastTarget = true;
        auto& text = label.AddComponent<engine::TextField>();
        text.placeholder = placeholder;
        text.maxLength = maxLength;
        text.SetValue(value);
        return label.handle();
    };

    parts.accountConnection = words("AccountConnection", 300, 40);
    caption("YOUR NAME ON THE BOARD", 262);
    const std::string name = _services.games ? _services.games->DisplayName() : "";
    parts.nameField = field("AccountName", "TAP TO TYPE A NAME", platform::DISPLAY_NAME_MAX, 220, name);
    parts.nameWords = words("AccountNameWords", 170, 34);
    // The caption is fixed when the screen is built, but the action is chosen at the press from
    // the stored continuation. Passing it on copies it, so a failed sign-in leaves it in place for
    // another try.
    auto& save = button("AccountSave", view.signingIn ? "SIGN IN" : "SAVE NAME", "Images/bt_green", {400, 72},
                        {0, 112}, [this] {
                            PlaySound(buttonSound, 0, 1);
                            if (_gamesParts->afterSignIn)
                                SignInFromAccount(_gamesParts->afterSignIn);
                            else
                                SaveDisplayName();
                        });
    // Counts on the caption being the button's first child, so nothing may be placed on the button
    // ahead of it.
    parts.signInLabel = save.children().front()->handle();
    if (auto* text = parts.nameField.Get()->GetComponent<engine::TextField>())
        text->onSubmit = [this] {
            if (_gamesParts->afterSignIn)
                SignInFromAccount(_gamesParts->afterSignIn);
            else
                SaveDisplayName();
        };

    caption("MOVE TO ANOTHER DEVICE", 40);
    button("AccountTransfer", "SHOW TRANSFER CODE", "Images/bt_blue", {400, 64}, {0, -12}, [this] {
        PlaySound(buttonSound, 0, 1);
        MakeTransferCode();
    });
    parts.transferCode =
        Place(Outlined(CreateLabel(eng, "AccountCode", BOLD_FONT, "", 40, CODE, {480, 50}, MIDDLE_CENTER, 1),
                       OUTLINE),
              popup, {0, -72})
            .handle();
    // The code has to be copied by eye, so its characters are shown as they are and never read as
    // markup.
    if (auto* code = parts.transferCode.Get()) code->text()->richText = false;
    parts.transferWords = words("AccountTransferWords", -120, 46);

    caption("CODE FROM ANOTHER DEVICE", -172);
    parts.codeField = field("AccountCodeField", "TAP TO TYPE THE CODE", 32, -222, "");
    if (auto* text = parts.codeField.Get()->GetComponent<engine::TextField>())
        text->onSubmit = [this] { TakeAccountByCode(); };
    button("AccountTake", "TAKE THE ACCOUNT", "Images/bt_blue", {400, 64}, {0, -292}, [this] {
        PlaySound(buttonSound, 0, 1);
        TakeAccountByCode();
    });
    parts.takeWords = words("AccountTakeWords", -355, 46);
    // Runs after the last label handle is stored, because it writes to all of them.
    ShowAccountWords();
    KeepFingerSized(popup);
}

// The one way words reach the labels: the handlers change the view first and then call this, which
// also picks the colours from the text itself.
void Game::ShowAccountWords() {
    auto& parts = *_gamesParts;
    AccountView& view = _gamesView.account;
    view.connection = ConnectionWords();
    SetWords(parts.accountConnection, view.connection);
    // Anything but the hint and the success words is coloured as a warning, so the wording here
    // and in SaveDisplayName must stay the same.
    SetWords(parts.nameWords, view.nameWords, view.nameWords != NAME_RULE && view.nameWords != "Name kept.");
    if (auto* code = parts.transferCode.Get()) code->text()->text = view.transferCode;
    // Words without a code mean that the request failed; with a code they are the instructions for
    // using it.
    SetWords(parts.transferWords, view.transferWords,
             view.transferCode.empty() && !view.transferWords.empty());
    // rfind from position 0 tests how the text begins. The success message starts with "The
    // account is" and gets the plain colour, while "The code was not taken. ..." gets the warning
    // colour, as does an empty text, where it does not show.
    SetWords(parts.takeWords, view.takeWords, view.takeWords.rfind("The account is", 0) != 0);
}

// The name the player typed, or why it cannot be sent. An empty field keeps the name there is.
static qv::Result<std::string> TypedName(const std::string& typed) {
    // Empty counts as success, which leaves the meaning to the caller: signing in goes on with the
    // name unchanged, while saving asks for a name.
    if (typed.empty()) return std::string();
    if (qv::Status checked = platform::CheckDisplayName(typed); !checked) return qv::Fail(checked.error());
    return typed;
}

// The continuation must not be empty, since it is called without a test; both callers check it
// first. The name is checked before the service is asked, so a bad one is reported without
// starting a sign-in.
void Game::SignInFromAccount(std::function<void()> afterSignIn) {
    auto& parts = *_gamesParts;
    auto* games = _services.games;
    const qv::Result<std::string> name = TypedName(FieldValue(parts.nameField));
    if (!name || !games) {
        _gamesView.account.nameWords = name ? ConnectionWords() : name.error();
        return ShowAccountWords();
    }
    games->ManuallyAuthenticate(
        parts.alive.Guard([this, games, name = *name, afterSignIn](platform::SignInStatus s) {
            if (!Open(_gamesParts->account)) return;  // closed meanwhile: the player changed their mind
            if (s != platform::SignInStatus::Success) {
                _gamesView.account.nameWords = "Sign-in did not complete. Try again.";
                return ShowAccountWords();
            }
            // Compared after the sign-in, so with the name of the account now in use. The next
            // screen does not wait for the new name to be accepted.
            if (!name.empty() && name != games->DisplayName()) games->SetDisplayName(name, [](qv::Status) {});
            if (auto* account = _gamesParts->account.Get()) engine().Destroy(*account);
            // Cleared before the call, because the continuation may itself open a screen that
            // stores a new one. The callback runs its own captured copy, which this does not
            // touch.
            _gamesParts->afterSignIn = nullptr;
            afterSignIn();
        }));
}

void Game::SaveDisplayName() {
    auto& parts = *_gamesParts;
    auto* games = _services.games;
    const qv::Result<std::string> name = TypedName(FieldValue(parts.nameField));
    if (!name || name->empty() || !games) {
        // The order decides which reason is shown: a rejected name first, then a missing service,
        // and the request to type a name when the service is there but the field is empty.
        _gamesView.account.nameWords = !name   ? name.error()
                                       : games ? "Type a name first."
                                               : ConnectionWords();
        return ShowAccountWords();
    }
    games->SetDisplayName(*name, parts.alive.Guard([this](qv::Status saved) {
        _gamesView.account.nameWords = saved ? "Name kept." : "The name was not kept. " + saved.error();
        ShowAccountWords();
        // The board beneath shows the player's row under the new name.
        if (saved && Open(_gamesParts->board)) SelectBoardTab(_gamesView.leaderboard.span);
    }));
}

// Without a service nothing is written here, as the connection line already says so.
void Game::MakeTransferCode() {
    auto* games = _services.games;
    if (!games) return;
    games->MakeTransferCode(_gamesParts->alive.Guard([this](qv::Result<std::string> code) {
        AccountView& view = _gamesView.account;
        // A failure also clears a code shown earlier, and ShowAccountWords relies on that to
        // colour the message as a warning.
        view.transferCode = code ? *code : "";
        view.transferWords = code ? "Type this code on the other device: the account and its progress move "
                                    "there, and this device is signed out."
                                  : "No transfer code. " + code.error();
        ShowAccountWords();
    }));
}

void Game::TakeAccountByCode() {
    auto& parts = *_gamesParts;
    auto* games = _services.games;
    // Trimmed first, so spaces typed around the code do not matter and a field of spaces alone
    // counts as empty.
    const std::string code = Trimmed(FieldValue(parts.codeField));
    if (code.empty() || !games) {
        _gamesView.account.takeWords =
            games ? "Type the code the other device shows first." : ConnectionWords();
        return ShowAccountWords();
    }
    games->TakeAccountByCode(code, parts.alive.Guard([this, games](qv::Status taken) {
        _gamesView.account.takeWords = taken ? "The account is on this device now, with its progress."
                                             : "The code was not taken. " + taken.error();
        ShowAccountWords();
        // Taking an account signs this device in: the screen the player asked for follows.
        if (taken && games->IsAuthenticated() && _gamesParts->afterSignIn) {
            // Takes the continuation out and leaves null behind before running it, so it runs once
            // and anything it stores for a new screen is kept.
            auto next = std::exchange(_gamesParts->afterSignIn, nullptr);
            if (auto* account = _gamesParts->account.Get()) engine().Destroy(*account);
            next();
        }
    }));
}

// Although const, this refreshes the mutable view from the live elements: which screens are open
// and what is typed right now. The reference it returns is to that same view, so its contents
// change with later calls and answers; copy it to compare two moments.
const GamesScreensView& Game::gamesScreens() const {
    _gamesView.leaderboard.open = Open(_gamesParts->board);
    _gamesView.achievements.open = Open(_gamesParts->achievements);
    _gamesView.account.open = Open(_gamesParts->account);
    _gamesView.account.name = FieldValue(_gamesParts->nameField);
    _gamesView.account.code = FieldValue(_gamesParts->codeField);
    return _gamesView;
}
