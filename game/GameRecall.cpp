// The recall of the last spins: a popup over the machine listing them newest first, each with its
// time, lines, bet, the symbols it stopped on in the middle row, its win and the credit after it.
#include <cstdio>
#include <memory>

#include "engine/engine.hpp"
#include "game/Game.hpp"
#include "game/SpinHistory.hpp"
#include "game/UiHelpers.hpp"
#include "platform/clock.hpp"
#include "platform/culture.hpp"
#include "platform/services.hpp"

using namespace ui;

namespace {

constexpr engine::Vector2 PANEL{600, 820};
constexpr float ROW_HEIGHT = 62;
constexpr float FIRST_ROW = 220;
constexpr float HEADER_ROW = 286;
constexpr int SIMPLE = static_cast<int>(engine::ImageType::Simple);
constexpr engine::Color CAPTION{1, 0.85f, 0.3f, 1};
constexpr engine::Color ROW_SHADE{0, 0, 0.1f, 0.35f};
constexpr engine::Color CELL{1, 1, 1, 0.92f};

// Column centres and widths across the panel.
struct Column {
    float x;
    float width;
};
constexpr Column TIME{-222, 110};
constexpr Column LINES{-140, 54};
constexpr Column BET{-88, 50};
constexpr float SYMBOL_X[rules::REEL_COUNT] = {-26, 32, 90};
constexpr engine::Vector2 SYMBOL_CELL{56, 44};
constexpr Column WIN{150, 70};
constexpr Column CREDIT{236, 84};

std::string TwoDigits(int value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// "12/22" over "18:05:09": the player's local time, short enough for the narrow column.
std::string TimeText(platform::DateTime local) {
    return TwoDigits(local.Month()) + "/" + TwoDigits(local.Day()) + "\n" + TwoDigits(local.Hour()) + ":" +
           TwoDigits(local.Minute()) + ":" + TwoDigits(local.Second());
}

}  // namespace

void Game::ShowRecall() {
    PlaySound(buttonSound, 0, 1);
    auto& eng = engine();
    const PopupFrame frame = BuildPopupFrame(*this, *gameView, "recall", PANEL);
    auto& popup = frame.panel;
    const engine::ElementHandle backdrop = frame.backdrop.handle();

    Place(CreateButton(
              eng, "RecallClose", "Images/bt_close", NATIVE,
              [this, backdrop] {
                  PlaySound(buttonSound, 0, 1);
                  if (auto* bg = backdrop.Get()) engine().Destroy(*bg);
              },
              "", ""),
          popup, {PANEL.x / 2 - 28, PANEL.y / 2});
    Place(Outlined(CreateLabel(eng, "", TITLE_FONT, "LAST SPINS", 60, {196 / 255.0f, 48 / 255.0f, 0, 1},
                               {420, 100}, MIDDLE_CENTER, 1),
                   {1, 1, 0, 0.7f}, {2, -2}),
          popup, {0, 355});

    auto label = [&](engine::Element& parent, const std::string& text, int size, engine::Color color,
                     Column at, int anchor, float y) {
        Place(Outlined(
                  CreateLabel(eng, "", COMMON_FONT, text, size, color, {at.width, ROW_HEIGHT}, anchor, 0.9f),
                  OUTLINE),
              parent, {at.x, y});
    };
    label(popup, "TIME", 18, CAPTION, TIME, MIDDLE_CENTER, HEADER_ROW);
    label(popup, "LINES", 18, CAPTION, LINES, MIDDLE_CENTER, HEADER_ROW);
    label(popup, "BET", 18, CAPTION, BET, MIDDLE_CENTER, HEADER_ROW);
    label(popup, "REELS", 18, CAPTION, {SYMBOL_X[1], 180}, MIDDLE_CENTER, HEADER_ROW);
    label(popup, "WIN", 18, CAPTION, WIN, MIDDLE_RIGHT, HEADER_ROW);
    label(popup, "CREDIT", 18, CAPTION, CREDIT, MIDDLE_RIGHT, HEADER_ROW);

    const SpinHistory history = SpinHistory::Load();
    if (history.records().empty()) {
        label(popup, "No spins yet", 32, WHITE, {0, 500}, MIDDLE_CENTER, 0);
        return;
    }
    const platform::TimeSpan localOffset = _services.clock->LocalNow() - UtcNow();
    float y = FIRST_ROW;
    for (const SpinRecord& record : history.records()) {
        auto& row =
            Place(CreateImage(eng, "RecallRow", "", {PANEL.x - 30, ROW_HEIGHT - 6}, ROW_SHADE, SLICED), popup,
                  {0, y});
        const platform::DateTime local =
            platform::DateTime(record.timeTicks, platform::DateTimeKind::Local).Add(localOffset);
        label(row, TimeText(local), 19, WHITE, TIME, MIDDLE_CENTER, 0);
        label(row, std::to_string(record.lines), 26, WHITE, LINES, MIDDLE_CENTER, 0);
        label(row, culture().FormatGrouped(record.Cost()), 26, WHITE, BET, MIDDLE_CENTER, 0);
        for (int r = 0; r < REEL_COUNT; ++r) {
            auto& cell = Place(CreateImage(eng, "", "", SYMBOL_CELL, CELL, SLICED), row, {SYMBOL_X[r], 0});
            const int symbol = rules::ColumnAt(REEL[r], record.stops[r])[1];
            Place(CreateImage(eng, "RecallSymbol_" + std::to_string(symbol),
                              "Images/item_" + std::to_string(symbol),
                              {SYMBOL_CELL.x, SYMBOL_CELL.x * 84 / 160}, WHITE, SIMPLE),
                  cell, {0, 0});
        }
        label(row, culture().FormatGrouped(record.win), 26,
              record.win > 0 ? engine::Color{1, 1, 0.3f, 1} : WHITE, WIN, MIDDLE_RIGHT, 0);
        label(row, culture().FormatGrouped(record.creditAfter), 26, WHITE, CREDIT, MIDDLE_RIGHT, 0);
        y -= ROW_HEIGHT;
    }
}
