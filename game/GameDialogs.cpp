// Modal message boxes: a dimmed full-window backdrop that swallows taps, a panel with a title and a
// body, and one or two buttons. Several may be open at once; a later one lies above.
#include <memory>

#include "engine/engine.hpp"
#include "game/Game.hpp"
#include "game/UiHelpers.hpp"

using namespace ui;

namespace {

constexpr engine::Vector2 TEXT_OUTLINE{1, 1};
constexpr engine::Vector2 ANSWER_SIZE{220, 60};  // a dialog's answer buttons
constexpr engine::Vector2 PANEL{540, 320};

// What a dialog's buttons share. Each button's action holds the record through a shared pointer,
// so it outlives the ShowAlert or ShowConfirm call that made it.
struct Dialog {
    Game* game;
    std::function<void()> callback;
    engine::ElementHandle bg;
};

engine::Element& Caption(engine::Engine& eng, engine::Element& button, const std::string& text) {
    return Outlined(
        Place(Game::CreateLabel(eng, "", Game::BOLD_FONT, text, 30, WHITE, {200, 60}, MIDDLE_CENTER, 1),
              button, {0, 0}),
        OUTLINE, TEXT_OUTLINE);
}

// The panel and buttons sit inside the backdrop, so destroying it takes the whole dialog. If it is
// already gone the handle gives null and nothing happens.
void Close(const Dialog& dialog) {
    if (auto* bg = dialog.bg.Get()) bg->engine().Destroy(*bg);
}

// Builds the common part and returns the popup panel.
engine::Element& BuildDialog(Game& game, engine::Element& view, const std::string& popupName,
                             const std::string& title, const std::string& body, Dialog& record) {
    auto& eng = game.engine();
    auto& bg =
        Place(Game::CreateImage(eng, popupName, "", game.WIN_SIZE, {0, 0, 0, 0.5f}, SLICED), view, {0, 0});
    // The size is set through a layout function, not once, so the backdrop still covers the window
    // after its size changes.
    game.KeepLaidOut(bg, [&game](engine::Element& e) { e.size = game.WIN_SIZE; });
    // Must be filled before a button can be tapped, since Close finds the dialog through it.
    record.bg = bg.handle();
    auto& popup = Place(Game::CreateImage(eng, "", "Images/popup", PANEL, WHITE, SLICED), bg, {0, 0});
    game.KeepLaidOut(popup, [&game](engine::Element& e) {
        e.localPosition = game.PopupCentre();
        const float scale = game.PopupScale(PANEL, ANSWER_SIZE);
        e.localScale = {scale, scale};
    });
    Outlined(Place(Game::CreateLabel(eng, "", Game::BOLD_FONT, title, 42, {1, 1, 0.5f, 1}, {500, 100},
                                     MIDDLE_CENTER, 1),
                   popup, {0, 105}),
             OUTLINE, TEXT_OUTLINE);
    Outlined(
        Place(Game::CreateLabel(eng, "", Game::COMMON_FONT, body, 30, WHITE, {500, 200}, MIDDLE_CENTER, 1),
              popup, {0, 10}),
        OUTLINE, TEXT_OUTLINE);
    return popup;
}

// A captioned button of the panel: it plays the click, runs the dialog's callback when it is the
// accepting one, and closes the dialog.
enum class Answer { Accept, Dismiss };

void AddButton(engine::Element& popup, const std::shared_ptr<Dialog>& record, Answer answer,
               const std::string& sprite, engine::Vector2 position, const std::string& caption) {
    Game& game = *record->game;
    auto& button = Place(Game::CreateButton(
                             game.engine(), "", sprite, ANSWER_SIZE,
                             [record, answer] {
                                 record->game->PlaySound(record->game->buttonSound, 0, 1);
                                 // The callback runs while this dialog is still there, and may
                                 // open another one. Close goes by this record's own backdrop, so
                                 // the new dialog stays. An empty callback is skipped, and a
                                 // dismissing button does not run it.
                                 if (answer == Answer::Accept && record->callback) record->callback();
                                 Close(*record);
                             },
                             "", ""),
                         popup, position);
    Caption(game.engine(), button, caption);
}

}  // namespace

// Finds dialogs by the element names "alert" and "confirm" among the direct children of the two
// views, so the names given to BuildDialog must match. A dialog shown in some other view is not
// seen.
bool Game::IsDialogOpen() const {
    for (const engine::Element* view : {gameView, freeView}) {
        if (!view) continue;
        // A closed dialog may still be among the children, marked as destroyed; it counts as
        // closed.
        for (const auto& child : view->children())
            if (!child->IsDestroyed() && (child->name() == "alert" || child->name() == "confirm"))
                return true;
    }
    return false;
}

void Game::ShowAlert(engine::Element* view, const std::string& title, const std::string& body,
                     const std::string& ok, std::function<void()> callback) {
    // Without a view nothing is shown and the callback is dropped, so a caller must not count on
    // it being run.
    if (!view) return;
    auto record = std::make_shared<Dialog>(Dialog{this, std::move(callback), {}});
    auto& popup = BuildDialog(*this, *view, "alert", title, body, *record);
    AddButton(popup, record, Answer::Accept, "Images/bt_blue", {0, -105}, ok);
    KeepFingerSized(popup);
}

// The callback hears of acceptance alone: cancelling closes the dialog and tells the caller
// nothing.
void Game::ShowConfirm(engine::Element* view, const std::string& title, const std::string& body,
                       const std::string& cancel, const std::string& ok, std::function<void()> callback) {
    if (!view) return;
    auto record = std::make_shared<Dialog>(Dialog{this, std::move(callback), {}});
    auto& popup = BuildDialog(*this, *view, "confirm", title, body, *record);
    // Buttons 220 wide at 120 and -120 span 10 to 230 and -230 to -10, which leaves a gap of 20
    // between them inside the 540 wide panel.
    AddButton(popup, record, Answer::Accept, "Images/bt_blue", {120, -105}, ok);
    AddButton(popup, record, Answer::Dismiss, "Images/bt_gray", {-120, -105}, cancel);
    KeepFingerSized(popup);
}
