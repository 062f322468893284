/*
 * Turns the screen into a flat list that can be read aloud, and that list into JSON. Texts and
 * tables come from the topmost open popup, buttons from the caller's list; all become pieces with
 * a position in design units, so that one sort can put them in reading order. Positions serve the
 * sorting and the grouping into rows, and are dropped from the result. The status lines are built
 * separately from the game's own values.
 */
#include "app/core/ReadableScreen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/core/Popups.hpp"
#include "app/core/SpokenText.hpp"
#include "app/core/StateJson.hpp"
#include "engine/engine.hpp"
#include "engine/readable.hpp"
#include "game/Game.hpp"
#include "platform/culture.hpp"

namespace {

// Labels whose centres lie closer than this (design units) stand on one row.
constexpr float SAME_ROW = 10;

// An item with the place it is sorted by; just the item goes into the result.
struct Piece {
    ReadableItem item;
    engine::Vector2 at;  // top-left corner, design units, y up
    engine::Vector2 centre;
};

// Looks at the element's own switch and not its parents'. That is enough because CollectPieces
// walks down from the popup and stops at the first element not shown.
bool Shown(const engine::Element& e) {
    return !e.IsDestroyed() && e.activeSelf();
}

engine::Vector2 TopLeft(const engine::Element& e) {
    const engine::Rect r = e.WorldRect();
    return {r.x, r.y + r.height};
}

Piece TextPiece(const engine::Element& e, std::string words) {
    ReadableItem item;
    item.text = std::move(words);
    return {std::move(item), TopLeft(e), e.WorldPosition()};
}

// Top to bottom, then left to right, with pieces side by side on one row.
template <class T, class Centre>
void InReadingOrder(std::vector<T>& pieces, Centre centre) {
    std::stable_sort(pieces.begin(), pieces.end(), [&](const T& a, const T& b) {
        const engine::Vector2 ca = centre(a), cb = centre(b);
        // y grows upwards, so the larger y is read first. Centres at 300 and 305 count as one row
        // and go by x; at 300 and 310 they are two rows. Equal places keep the order they were
        // collected in, since the sort is stable.
        if (std::fabs(ca.y - cb.y) >= SAME_ROW) return ca.y > cb.y;
        return ca.x < cb.x;
    });
}

void CollectCells(const engine::Element& e, std::vector<Piece>& cells);

// What one element and its children give to read: texts, or a table, or nothing.
void CollectPieces(const engine::Element& e, std::vector<Piece>& out) {
    // Returning here leaves out everything below the element as well.
    if (!Shown(e) || e.button()) return;  // a button's label is its name, read with the buttons
    // A Readable replaces what the element and its children would give: Hidden silences them all,
    // Words speaks its own text in their place, and Table gathers the children as cells.
    if (const auto* readable = e.GetComponent<engine::Readable>()) {
        switch (readable->role) {
            case engine::Readable::Role::Hidden: return;
            case engine::Readable::Role::Words: out.push_back(TextPiece(e, SpokenText(readable->words))); return;
            case engine::Readable::Role::Table: {
                std::vector<Piece> cells;
                for (const auto& child : e.children()) CollectCells(*child, cells);
                if (cells.empty()) return;
                InReadingOrder(cells, [](const Piece& p) { return p.centre; });
                // The table takes the place of its first cell, which decides where it is read
                // among the other pieces.
                Piece table{{ReadableItem::Kind::Table, SpokenText(readable->words), {}, readable->headRow, -1},
                            cells.front().at, cells.front().centre};
                // Starts two row distances above the first cell so that this cell is sure to open
                // a row; otherwise rows.back() would be called on an empty list. With centres at
                // 300, 300 and 270, rowY starts at 320: the first cell opens a row, the second
                // joins it, and the third, 30 lower, opens another.
                float rowY = cells.front().centre.y + 2 * SAME_ROW;
                for (Piece& cell : cells) {
                    if (std::fabs(cell.centre.y - rowY) >= SAME_ROW) {
                        table.item.rows.emplace_back();
                        rowY = cell.centre.y;
                    }
                    table.item.rows.back().push_back(std::move(cell.item.text));
                }
                out.push_back(std::move(table));
                return;
            }
        }
    }
    if (e.text() && e.text()->enabled)
        if (std::string words = SpokenLabel(e.text()->text); !words.empty()) out.push_back(TextPiece(e, std::move(words)));
    for (const auto& child : e.children()) CollectPieces(*child, out);
}

// A table's cells: its labels and worded elements, whatever lies between them and the table.
void CollectCells(const engine::Element& e, std::vector<Piece>& cells) {
    // Uses the same walk as the popup itself, so hidden elements and buttons give no cells. A
    // table inside a table is dropped whole, as a cell holds just text.
    std::vector<Piece> pieces;
    CollectPieces(e, pieces);
    for (Piece& p : pieces) {
        if (p.item.kind == ReadableItem::Kind::Table) continue;
        cells.push_back(std::move(p));
    }
}

std::string Countdown(const Game& game, platform::DateTime due, bool ready, const char* which) {
    if (ready) return std::string(which) + " free credits ready.";
    const platform::TimeSpan left = due - game.UtcNow();
    // The time may have run out before the game has set its ready flag; this avoids reading out a
    // negative countdown.
    if (left.Ticks() <= 0) return std::string(which) + " free credits ready.";
    const auto seconds = static_cast<std::int64_t>(left.TotalSeconds());
    char text[32];
    // Hours are not wrapped at a day: 90061 seconds read "25:01:01". Fractions are cut off, so the
    // last second reads "00:00:00".
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return std::string(which) + " free credits in " + text + ".";
}

// The bet read out is the total, lines times the bet per line: 20 on 9 lines gives "9 lines, bet
// 180." The product is taken in 64 bits so that it cannot overflow an int.
std::vector<std::string> Status(const Game& game, const platform::Culture& culture) {
    const int lines = game._payline;
    return {
        "Credit " + culture.FormatGrouped(game._credit) + ".",
        "Win " + culture.FormatGrouped(game._win) + ".",
        std::to_string(lines) + (lines == 1 ? " line, bet " : " lines, bet ") +
            culture.FormatGrouped(std::int64_t{lines} * game._bet) + ".",
        Countdown(game, game.hourly, game.isHourly, "Hourly"),
        Countdown(game, game.daily, game.isDaily, "Daily"),
    };
}

std::string JsonStrings(const std::vector<std::string>& texts) {
    std::string json = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) json += (i ? ",\"" : "\"") + JsonText(texts[i]) + "\"";
    return json + "]";
}

}  // namespace

// Without a game the status stays empty, and without a popup the items are the buttons alone. Of
// several open popups just the last, the one on top, is read.
ReadableScreen ReadScreen(const engine::Engine& engine, const Game* game, const std::vector<AccessibleButton>& buttons,
                          const platform::Culture& culture) {
    ReadableScreen screen;
    if (game) screen.status = Status(*game, culture);
    std::vector<Piece> pieces;
    const std::vector<OpenPopup> open = OpenPopups(engine);
    if (!open.empty()) {
        const OpenPopup& top = open.back();
        screen.popup = top.kind->name;
        screen.title = top.kind->words;
        screen.dialog = top.kind->dialog;
        CollectPieces(*top.element, pieces);
    }
    // The buttons are placed in the screen's pixels, y down: back to design units to sort them in.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const engine::Rect& px = buttons[i].pixels;
        const engine::Vector2 topLeft = engine.ScreenToWorld({px.x, px.y});
        const engine::Vector2 centre = engine.ScreenToWorld({px.x + px.width / 2, px.y + px.height / 2});
        // The item carries the button's index in the caller's list and no words, so whoever reads
        // the result must look the button up in that same list.
        pieces.push_back({{ReadableItem::Kind::Button, "", {}, false, static_cast<int>(i)}, topLeft, centre});
    }
    InReadingOrder(pieces, [](const Piece& p) { return p.centre; });
    // Buttons have an empty text by design, so the test for empty words applies to Text items
    // only.
    for (Piece& p : pieces)
        if (p.item.kind != ReadableItem::Kind::Text || !p.item.text.empty()) screen.items.push_back(std::move(p.item));
    return screen;
}

// Each item is an object told apart by its first key: "text", "button" with its index, or "table"
// with "head" and "rows". With no popup open, "popup" and "title" are empty strings, not left out.
// Texts pass through JsonText, and the quotes around them are added here.
std::string ReadableScreenJson(const ReadableScreen& screen) {
    std::string json = "{\"popup\":\"" + JsonText(screen.popup) + "\",\"title\":\"" + JsonText(screen.title) +
                       "\",\"dialog\":" + (screen.dialog ? "true" : "false") + ",\"items\":[";
    for (std::size_t i = 0; i < screen.items.size(); ++i) {
        const ReadableItem& item = screen.items[i];
        json += i ? "," : "";
        switch (item.kind) {
            case ReadableItem::Kind::Text: json += "{\"text\":\"" + JsonText(item.text) + "\"}"; break;
            case ReadableItem::Kind::Button: json += "{\"button\":" + std::to_string(item.button) + "}"; break;
            case ReadableItem::Kind::Table: {
                json += "{\"table\":\"" + JsonText(item.text) + "\",\"head\":" + (item.headRow ? "true" : "false") +
                        ",\"rows\":[";
                for (std::size_t r = 0; r < item.rows.size(); ++r) json += (r ? "," : "") + JsonStrings(item.rows[r]);
                json += "]}";
                break;
            }
        }
    }
    return json + "],\"status\":" + JsonStrings(screen.status) + "}";
}
