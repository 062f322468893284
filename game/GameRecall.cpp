// The recall of the last spins: a popup over the machine listing them newest first, each as the player
// saw it: its time, lines and bet, the three by three window with the paying lines drawn over it and
// their wins, the spin's win and the credit after it. A spin whose reels still turn shows as under way
// and gives nothing of its result away. The odds page opens from here.
#include <cstdio>
#include <memory>

#include "engine/engine.hpp"
#include "engine/readable.hpp"
#include "game/Game.hpp"
#include "game/SpinHistory.hpp"
#include "game/UiHelpers.hpp"
#include "platform/clock.hpp"
#include "platform/culture.hpp"
#include "platform/services.hpp"

using namespace ui;

namespace {

constexpr engine::Vector2 PANEL{600, 840};
constexpr float ROW_HEIGHT = 66;
constexpr float FIRST_ROW = 252;
constexpr float HEADER_ROW = 304;
constexpr int SIMPLE = static_cast<int>(engine::ImageType::Simple);
constexpr engine::Color CELL{1, 1, 1, 0.92f};
constexpr engine::Color WIN_CELL{1, 0.84f, 0.2f, 1};
constexpr engine::Color WIN_TEXT{1, 1, 0.3f, 1};

constexpr Column TIME{-238, 84};
constexpr Column LINES{-183, 40};
constexpr Column BET{-138, 40};
constexpr float WINDOW_X = -52;
constexpr Column PAID{64, 96};
constexpr Column WIN{160, 70};
constexpr Column CREDIT{240, 86};
constexpr Column UNDER_WAY{54, 420};

// The little window: cells of a symbol's shape, spaced as on the machine but smaller. The payline
// pictures span three reels 197 units apart and three rows 85 units apart.
constexpr engine::Vector2 CELL_SIZE{38, 19};
constexpr engine::Vector2 CELL_PITCH{40, 20};
constexpr engine::Vector2 LINE_PICTURE_PITCH{197, 85};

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

// "top: bar, seven, blank; middle: …; bottom: …", as the window stands.
std::string WindowWords(const rules::Window& window) {
    static constexpr const char* ROWS[] = {"bottom", "middle", "top"};
    std::string words;
    for (int k = rules::ROW_COUNT - 1; k >= 0; --k) {
        words += std::string(k == rules::ROW_COUNT - 1 ? "" : "; ") + ROWS[k] + ":";
        for (int r = 0; r < rules::REEL_COUNT; ++r) {
            std::string symbol = rules::SymbolName(window[r][k]);
            for (char& c : symbol)
                if (c == '-') c = ' ';
            words += (r ? ", " : " ") + symbol;
        }
    }
    return words;
}

}  // namespace

void Game::ShowRecall() {
    PlaySound(buttonSound, 0, 1);
    auto& eng = engine();
    const PopupFrame frame = BuildPopupFrame(*this, *gameView, "recall", PANEL);
    auto& popup = frame.panel;
    AddCloseAndTitle(frame, "RecallClose", "LAST SPINS");

    // The captions and the rows read as one table, a row of labels to a spin.
    auto& table = Place(eng.CreateElement("RecallTable"), popup, {0, 0});
    table.AddComponent<engine::Readable>(engine::Readable::Role::Table, "Last spins");
    auto caption = [&](const std::string& text, Column at, int anchor) {
        Place(Outlined(CreateLabel(eng, "", COMMON_FONT, text, 16, CAPTION, {at.width, 40}, anchor, 0.9f),
                       OUTLINE),
              table, {at.x, HEADER_ROW});
    };
    caption("TIME", TIME, MIDDLE_CENTER);
    caption("LINES", LINES, MIDDLE_CENTER);
    caption("BET", BET, MIDDLE_CENTER);
    caption("REELS", {WINDOW_X, 120}, MIDDLE_CENTER);
    caption("PAID", PAID, MIDDLE_CENTER);
    caption("WIN", WIN, MIDDLE_RIGHT);
    caption("CREDIT", CREDIT, MIDDLE_RIGHT);

    // On the frame's top-left corner, across from the close button: nowhere near the machine's buttons
    // beneath the popup, whose keys tap where those buttons are.
    auto& odds = Place(CreateButton(
                           eng, "RecallOdds", "Images/bt_blue", {150, 58},
                           [this] {
                               PlaySound(buttonSound, 0, 1);
                               ShowOdds();
                           },
                           "", ""),
                       popup, {-PANEL.x / 2 + 78, PANEL.y / 2});
    Place(Outlined(CreateLabel(eng, "", BOLD_FONT, "ODDS", 28, WHITE, {130, 50}, MIDDLE_CENTER, 1), OUTLINE),
          odds, {0, 0});

    auto& rows = Place(eng.CreateElement("RecallRows"), table, {0, 0});
    _recallRows = rows.handle();
    FillRecallRows();
    KeepFingerSized(popup);
}

void Game::AddCloseAndTitle(const PopupFrame& frame, const std::string& closeName, const std::string& title) {
    auto& eng = engine();
    const engine::Vector2 panel = frame.panel.size;
    const engine::ElementHandle backdrop = frame.backdrop.handle();
    Place(CreateButton(
              eng, closeName, "Images/bt_close", NATIVE,
              [this, backdrop] {
                  PlaySound(buttonSound, 0, 1);
                  if (auto* bg = backdrop.Get()) engine().Destroy(*bg);
              },
              "", ""),
          frame.panel, {panel.x / 2 - 28, panel.y / 2});
    Place(Outlined(CreateLabel(eng, "", TITLE_FONT, title, 60, {196 / 255.0f, 48 / 255.0f, 0, 1}, {420, 100},
                               MIDDLE_CENTER, 1),
                   {1, 1, 0, 0.7f}, {2, -2}),
          frame.panel, {0, panel.y / 2 - 50});
}

void Game::FillRecallRows() {
    engine::Element* rows = _recallRows.Get();
    if (!rows) return;
    std::vector<engine::Element*> old;
    for (const auto& child : rows->children()) old.push_back(child.get());
    for (engine::Element* row : old) engine().DestroyImmediate(*row);

    const SpinHistory history = SpinHistory::Load();
    if (history.records().empty()) {
        Place(Outlined(CreateLabel(engine(), "", COMMON_FONT, "No spins yet", 32, WHITE, {500, 62},
                                   MIDDLE_CENTER, 0.9f),
                       OUTLINE),
              *rows, {0, 0});
    } else {
        float y = FIRST_ROW;
        for (const SpinRecord& record : history.records()) {
            AddRecallRow(*rows, record, y);
            y -= ROW_HEIGHT;
        }
    }
    LayOutAgain();  // new rows, on a landscape screen, go to their pages
}

void Game::AddRecallRow(engine::Element& rows, const SpinRecord& record, float y) {
    auto& eng = engine();
    auto label = [&](engine::Element& parent, const std::string& text, int size, engine::Color color, Column at,
                     int anchor, const std::string& name = "") {
        Place(Outlined(CreateLabel(eng, name, COMMON_FONT, text, size, color, {at.width, ROW_HEIGHT - 6}, anchor,
                                   0.9f),
                       OUTLINE),
              parent, {at.x, 0});
    };
    auto& row =
        Place(CreateImage(eng, "RecallRow", "", {PANEL.x - 30, ROW_HEIGHT - 4}, ROW_SHADE, SLICED), rows, {0, y});
    const platform::TimeSpan localOffset = _services.clock->LocalNow() - UtcNow();
    const platform::DateTime local =
        platform::DateTime(record.timeTicks, platform::DateTimeKind::Local).Add(localOffset);
    label(row, TimeText(local), 17, WHITE, TIME, MIDDLE_CENTER);
    label(row, std::to_string(record.lines), 24, WHITE, LINES, MIDDLE_CENTER);
    label(row, culture().FormatGrouped(record.Cost()), 24, WHITE, BET, MIDDLE_CENTER);
    if (!record.complete) {
        label(row, "SPIN UNDER WAY...", 24, CAPTION, UNDER_WAY, MIDDLE_CENTER, "RecallUnderWay");
        return;
    }
    const std::vector<PayingLine> paying = record.PayingLines();
    AddRecallWindow(row, record.Window(), paying);
    std::string paid, paidWords;
    for (std::size_t i = 0; i < paying.size(); ++i) {
        paidWords += (i ? ", line " : "line ") + std::to_string(paying[i].line) + " pays " +
                     culture().FormatGrouped(paying[i].win);
        // Two to a text line once there are more than three, so five still fit the row.
        const char* gap = i == 0 ? "" : (paying.size() > 3 && i % 2 == 1 ? "  " : "\n");
        paid += gap + std::string("L") + std::to_string(paying[i].line) + " " +
                culture().FormatGrouped(paying[i].win);
    }
    label(row, paid, 15, WIN_TEXT, PAID, MIDDLE_CENTER, "RecallPaid");
    row.children().back()->AddComponent<engine::Readable>(engine::Readable::Role::Words, paidWords);
    label(row, culture().FormatGrouped(record.win), 24, record.win > 0 ? WIN_TEXT : WHITE, WIN, MIDDLE_RIGHT,
          "RecallWin");
    label(row, culture().FormatGrouped(record.creditAfter), 24, WHITE, CREDIT, MIDDLE_RIGHT, "RecallCredit");
}

void Game::AddRecallWindow(engine::Element& row, const rules::Window& window,
                           const std::vector<PayingLine>& paying) {
    auto& eng = engine();
    auto& box = Place(eng.CreateElement("RecallWindow"), row, {WINDOW_X, 0});
    box.AddComponent<engine::Readable>(engine::Readable::Role::Words, WindowWords(window));
    const WinningCells winning = CellsThatWon(paying);
    for (int r = 0; r < REEL_COUNT; ++r)
        for (int k = 0; k < rules::ROW_COUNT; ++k) {
            const engine::Vector2 at{CELL_PITCH.x * (r - 1), CELL_PITCH.y * (k - 1)};
            auto& cell = Place(CreateImage(eng, winning[r][k] ? "RecallWinCell" : "RecallCell", "", CELL_SIZE,
                                           winning[r][k] ? WIN_CELL : CELL, SLICED),
                               box, at);
            const int symbol = window[r][k];
            Place(CreateImage(eng, "RecallSymbol_" + std::to_string(symbol), "Images/item_" + std::to_string(symbol),
                              CELL_SIZE, WHITE, SIMPLE),
                  cell, {0, 0});
        }
    // Each paying line in its own colour, as the machine draws it, over the cells.
    for (const PayingLine& p : paying) {
        auto& line = Place(CreateImage(eng, "RecallLine_" + std::to_string(p.line),
                                       "Images/line_" + std::to_string(p.line), NATIVE, WHITE, SLICED),
                           box, {0, 0});
        line.localScale = {CELL_PITCH.x / LINE_PICTURE_PITCH.x, CELL_PITCH.y / LINE_PICTURE_PITCH.y};
    }
}
