// The odds page, opened from the recall: for one to five lines the return to player and how often a spin
// wins, and for each pay-table entry how often it comes up, worked out exactly from the strips, the stop
// rules, the paylines and the pay table the machine plays by (the PAR sheet's own code), in the
// player's culture.
#include <cmath>

#include "engine/engine.hpp"
#include "engine/readable.hpp"
#include "game/Game.hpp"
#include "game/UiHelpers.hpp"
#include "game/rules/ParSheet.hpp"
#include "game/rules/WinType.hpp"
#include "platform/culture.hpp"

using namespace ui;

namespace {

constexpr engine::Vector2 PANEL{600, 900};
constexpr float ROW = 34;
constexpr engine::Color NOTE{0.85f, 0.9f, 1, 1};
constexpr Column LINES{-170, 120};
constexpr Column RTP{10, 160};
constexpr Column HITS{180, 180};
constexpr Column COMBINATION{-160, 240};
constexpr Column PAYS{0, 100};
constexpr Column ONE_LINE{122, 120};
constexpr Column FIVE_LINES{232, 100};

// Worked out once, the first time the page opens: the rules never change while the game runs.
const par::ParSheet& Sheet() {
    static const par::ParSheet sheet = par::ComputeParSheet();
    return sheet;
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

std::string Game::OddsPercent(long double probability) const {
    return culture().FormatFixed(static_cast<double>(100 * probability), 2) + "%";
}

std::string Game::OddsOnceIn(long double perSpin) const {
    if (perSpin <= 0) return "NEVER";
    const double spins = static_cast<double>(1 / perSpin);
    return culture().FormatFixed(spins, spins >= 100 ? 0 : 1);
}

void Game::ShowOdds() {
    auto& eng = engine();
    const PopupFrame frame = BuildPopupFrame(*this, *gameView, "odds", PANEL);
    auto& popup = frame.panel;
    AddCloseAndTitle(frame, "OddsClose", "THE ODDS");

    // Labels go on the panel, or into the table being filled: each table reads as one.
    engine::Element* into = &popup;
    auto table = [&](const std::string& name, const std::string& caption) {
        into = &Place(eng.CreateElement(name), popup, {0, 0});
        into->AddComponent<engine::Readable>(engine::Readable::Role::Table, caption);
    };
    auto label = [&](const std::string& name, const std::string& text, int size, engine::Color color, Column at,
                     float y, int anchor = MIDDLE_CENTER) {
        Place(Outlined(CreateLabel(eng, name, COMMON_FONT, text, size, color, {at.width, ROW}, anchor, 0.9f),
                       OUTLINE),
              *into, {at.x, y});
    };
    // Every other row shaded, so that a figure is easily followed across to its line or combination.
    int rowCount = 0;
    auto shade = [&](float y) {
        if (rowCount++ % 2 == 0)
            Place(CreateImage(eng, "", "", {PANEL.x - 40, ROW - 2}, ROW_SHADE, SLICED), *into, {0, y});
    };
    label("", "Worked out exactly from the reels, the lines and the pay table", 17, NOTE, {0, 540}, 345);

    float y = 305;
    table("OddsByLines", "Return by lines played");
    label("", "LINES", 19, CAPTION, LINES, y);
    label("", "RETURN TO PLAYER", 19, CAPTION, RTP, y);
    label("", "SPINS THAT WIN", 19, CAPTION, HITS, y);
    for (const par::ParFigures& f : Sheet()) {
        y -= ROW;
        shade(y);
        const std::string n = std::to_string(f.lines);
        label("", n, 24, WHITE, LINES, y);
        label("OddsRtp_" + n, OddsPercent(f.rtp), 24, WHITE, RTP, y);
        label("OddsHits_" + n, OddsPercent(f.hitFrequency), 24, WHITE, HITS, y);
    }

    y -= ROW * 1.4f;
    into = &popup;
    label("", "ONE IN ... SPINS", 17, CAPTION, {177, 220}, y);
    y -= ROW * 0.7f;
    table("OddsByCombination", "How often each combination comes up, one in so many spins");
    label("", "COMBINATION", 19, CAPTION, COMBINATION, y);
    label("", "PAYS", 19, CAPTION, PAYS, y);
    label("", "1 LINE", 19, CAPTION, ONE_LINE, y);
    label("", "5 LINES", 19, CAPTION, FIVE_LINES, y);
    const par::ParFigures& one = Sheet().front();
    const par::ParFigures& five = Sheet().back();
    rowCount = 0;
    for (int entry = 0; entry < static_cast<int>(rules::PAY_TABLE.size()); ++entry) {
        y -= ROW;
        shade(y);
        const int type = rules::WinTypeOfPayEntry(entry);
        const std::string e = std::to_string(entry);
        const std::string pays = culture().FormatGrouped(rules::PAY_TABLE[entry]) +
                                 (rules::PaysTimesLineNumber(entry) ? " x LINE" : "");
        label("", Upper(rules::WIN_TYPES[type].name), 21, WHITE, COMBINATION, y, MIDDLE_LEFT);
        label("OddsPays_" + e, pays, 21, {1, 1, 0.3f, 1}, PAYS, y);
        label("OddsOneLine_" + e, OddsOnceIn(one.lineTypeExpected[type]), 21, WHITE, ONE_LINE, y);
        label("OddsFiveLines_" + e, OddsOnceIn(five.lineTypeExpected[type]), 21, WHITE, FIVE_LINES, y);
    }
    into = &popup;
    label("", "Each wild on a winning line multiplies its pay by 5, except two or three wilds.", 15, NOTE,
          {0, 560}, y - ROW * 1.2f);
    KeepFingerSized(popup);
}
