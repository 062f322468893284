// Modal message boxes: a dimmed full-window backdrop that swallows taps, a panel with a title and a
// body, and one or two buttons. Several may be open at once; a later one lies above.
#include <memory>

#include "engine/engine.hpp"
#include "game/Game.hpp"

namespace {

constexpr int SLICED = 1;
constexpr int MIDDLE_CENTER = 4;

struct Dialog {
    Game* game;
    std::function<void()> callback;
    engine::ElementHandle bg;
};

engine::Element& Place(engine::Element& child, engine::Element& parent, engine::Vector2 position) {
    child.SetParent(&parent);
    child.localPosition = position;
    return child;
}

void Outline(engine::Element& label) {
    auto& outline = label.AddOutline();
    outline.color = {0, 0, 0, 0.7f};
    outline.distance = {1, 1};
}

engine::Element& Caption(engine::Engine& eng, engine::Element& button, const std::string& text) {
    auto& label = Place(Game::CreateLabel(eng, "", Game::BOLD_FONT, text, 30, {1, 1, 1, 1}, {200, 60}, MIDDLE_CENTER, 1),
                        button, {0, 0});
    Outline(label);
    return label;
}

void Close(const Dialog& dialog) {
    if (auto* bg = dialog.bg.Get()) bg->engine().Destroy(*bg);
}

// Builds the common part and returns the popup panel.
engine::Element& BuildDialog(Game& game, engine::Element& view, const std::string& popupName, const std::string& title,
                             const std::string& body, Dialog& record) {
    auto& eng = game.engine();
    auto& bg = Place(Game::CreateImage(eng, popupName, "", game.WIN_SIZE, {0, 0, 0, 0.5f}, SLICED), view, {0, 0});
    record.bg = bg.handle();
    auto& popup =
        Place(Game::CreateImage(eng, "", "Images/popup", {540, 320}, {1, 1, 1, 1}, SLICED), bg,
              {game.SAFE_POSITION.x, game.SAFE_POSITION.y + game.BANNER_HEIGHT * 0.5f});
    Outline(Place(Game::CreateLabel(eng, "", Game::BOLD_FONT, title, 42, {1, 1, 0.5f, 1}, {500, 100}, MIDDLE_CENTER, 1),
                  popup, {0, 105}));
    Outline(Place(Game::CreateLabel(eng, "", Game::COMMON_FONT, body, 30, {1, 1, 1, 1}, {500, 200}, MIDDLE_CENTER, 1),
                  popup, {0, 10}));
    return popup;
}

}  // namespace

void Game::ShowAlert(engine::Element* view, const std::string& title, const std::string& body, const std::string& ok,
                     std::function<void()> callback) {
    if (!view) return;
    auto record = std::make_shared<Dialog>(Dialog{this, std::move(callback), {}});
    auto& popup = BuildDialog(*this, *view, "alert", title, body, *record);
    auto& button = Place(CreateButton(
                             engine(), "", "Images/bt_blue", {220, 60},
                             [record] {
                                 record->game->PlaySound(record->game->buttonSound, 0, 1);
                                 if (record->callback) record->callback();
                                 Close(*record);
                             },
                             "", ""),
                         popup, {0, -105});
    Caption(engine(), button, ok);
}

void Game::ShowConfirm(engine::Element* view, const std::string& title, const std::string& body,
                       const std::string& cancel, const std::string& ok, std::function<void()> callback) {
    if (!view) return;
    auto record = std::make_shared<Dialog>(Dialog{this, std::move(callback), {}});
    auto& popup = BuildDialog(*this, *view, "confirm", title, body, *record);
    auto& okButton = Place(CreateButton(
                               engine(), "", "Images/bt_blue", {220, 60},
                               [record] {
                                   record->game->PlaySound(record->game->buttonSound, 0, 1);
                                   if (record->callback) record->callback();
                                   Close(*record);
                               },
                               "", ""),
                           popup, {120, -105});
    Caption(engine(), okButton, ok);
    auto& cancelButton = Place(CreateButton(
                                   engine(), "", "Images/bt_gray", {220, 60},
                                   [record] {
                                       record->game->PlaySound(record->game->buttonSound, 0, 1);
                                       Close(*record);
                                   },
                                   "", ""),
                               popup, {-120, -105});
    Caption(engine(), cancelButton, cancel);
}
