// The leaderboard of total winnings, the game's own screen: tabs for all time, this week and today,
// the top of the board with rank, name and score, the player's row lit and, when the player ranks below
// the rows shown, the player's neighbourhood under a gap. What stands in the way of a board (loading,
// offline, a report that failed verification, an account moved away) is said in words. Names are
// other players' words: they are shown as plain text, never as markup.
#include <algorithm>

#include "engine/engine.hpp"
#include "engine/readable.hpp"
#include "game/GPGSIds.hpp"
#include "game/Game.hpp"
#include "game/GamesScreenParts.hpp"
#include "game/UiHelpers.hpp"
#include "platform/culture.hpp"
#include "platform/services.hpp"

using namespace ui;
using platform::BoardSpan;

namespace {

constexpr engine::Vector2 PANEL{600, 900};
constexpr float ROW = 32;
constexpr float FIRST_ROW = 176;
// Eighteen rows, 32 apart from y 176, put the last one at 176 - 17 * 32 = -368, above the panel's
// lower edge at -450. A change to this, ROW or FIRST_ROW needs that sum done again.
constexpr std::size_t ROWS_SHOWN = 18;
constexpr float TABS_Y = 318;
constexpr float WORDS_Y = 262;
constexpr float CAPTIONS_Y = 212;
// A column is the x of its centre, from the middle of the panel, and its width: RANK runs from
// -270 to -174.
constexpr Column RANK{-222, 96};
constexpr Column NAME{-28, 280};
constexpr Column SCORE{190, 170};
constexpr engine::Color WORDS{0.85f, 0.9f, 1, 1};
constexpr engine::Color WARNING{1, 0.85f, 0.3f, 1};
constexpr engine::Color PLAYER_ROW{1, 0.78f, 0.1f, 0.55f};
constexpr engine::Color PLAYER_TEXT{1, 1, 0.55f, 1};
constexpr BoardSpan SPANS[] = {BoardSpan::AllTime, BoardSpan::Week, BoardSpan::Today};

// The enum's own value is both the slot in parts.tabs and the tab's place from the left, so it has
// to stay within that array. Value 0 puts a tab at x -186, 1 at 0 and 2 at 186.
int SpanIndex(BoardSpan span) {
    return static_cast<int>(span);
}

// The rows that fit: the top alone while the player is among them (or unranked), else the top cut
// short for a gap and the player's neighbourhood (five above and five below at most).
void ChooseRows(const platform::Board& board, LeaderboardView& view) {
    constexpr std::size_t NEIGHBOURHOOD = 11;
    view.top = board.top;
    view.around.clear();
    // A board may hold fewer rows than fit, so the count is capped before it bounds the search
    // below.
    const std::size_t inTop = std::min(board.top.size(), ROWS_SHOWN);
    const bool playerInTop =
        std::any_of(board.top.begin(), board.top.begin() + static_cast<std::ptrdiff_t>(inTop),
                    [](const platform::BoardRow& r) { return r.isPlayer; });
    if (!board.playerRanked || board.around.empty() || playerInTop) {
        view.top.resize(inTop);
        return;
    }
    const std::size_t aroundShown = std::min(board.around.size(), NEIGHBOURHOOD);
    // The 1 is the line the gap takes. With a full neighbourhood 18 - 1 - 11 leaves 6 top rows;
    // with only 4 neighbours it leaves 13. As aroundShown is at most 11, the unsigned subtraction
    // cannot wrap.
    view.top.resize(std::min(view.top.size(), ROWS_SHOWN - 1 - aroundShown));
    // Neighbours ranked no lower than the last top row are passed over, so the two parts do not
    // repeat a rank: after a top ending at 6, a row ranked 6 is skipped and one ranked 7 is kept.
    // With no top rows, 0 lets every positive rank through.
    const std::int64_t lastTop = view.top.empty() ? 0 : view.top.back().rank;
    for (const auto& row : board.around)
        if (row.rank > lastTop && view.around.size() < aroundShown) view.around.push_back(row);
}

}  // namespace

const char* BoardSpanCaption(BoardSpan span) {
    switch (span) {
        case BoardSpan::Week:
            return "THIS WEEK";
        case BoardSpan::Today:
            return "TODAY";
        default:
            return "ALL TIME";
    }
}

// Builds the popup from the top down and keeps handles to the parts that change later: the tabs,
// the words and the rows. SelectBoardTab then fills them, so it can run only once those handles
// are set.
void Game::ShowLeaderboard(BoardSpan span) {
    auto& eng = engine();
    auto& parts = *_gamesParts;
    // A board already open is taken down first, so that parts.board and the other handles refer to
    // a single popup.
    if (auto* open = parts.board.Get()) eng.DestroyImmediate(*open);
    const PopupFrame frame = BuildPopupFrame(*this, *gameView, "leaderboard", PANEL);
    auto& popup = frame.panel;
    parts.board = frame.backdrop.handle();
    AddCloseAndTitle(frame, "LeaderboardClose", "LEADERBOARD");

    // Across from the close button, as the recall's odds button.
    auto& account = Place(CreateButton(
                              eng, "LeaderboardAccount", "Images/bt_blue", {150, 58},
                              [this] {
                                  PlaySound(buttonSound, 0, 1);
                                  ShowAccount();
                              },
                              "", ""),
                          popup, {-PANEL.x / 2 + 78, PANEL.y / 2});
    Place(
        Outlined(CreateLabel(eng, "", BOLD_FONT, "ACCOUNT", 24, WHITE, {130, 50}, MIDDLE_CENTER, 1), OUTLINE),
        account, {0, 0});

    for (BoardSpan tab : SPANS) {
        auto& button = Place(CreateButton(
                                 eng, "LeaderboardTab", "Images/bt_gray", {176, 60},
                                 [this, tab] {
                                     PlaySound(buttonSound, 0, 1);
                                     SelectBoardTab(tab);
                                 },
                                 "", ""),
                             popup, {-186.0f + 186.0f * SpanIndex(tab), TABS_Y});
        Place(Outlined(CreateLabel(eng, "", BOLD_FONT, BoardSpanCaption(tab), 24, WHITE, {160, 50},
                                   MIDDLE_CENTER, 1),
                       OUTLINE),
              button, {0, 2});
        parts.tabs[SpanIndex(tab)] = button.handle();
    }
    auto& words = Place(Outlined(CreateLabel(eng, "LeaderboardWords", COMMON_FONT, "", 20, WORDS, {540, 56},
                                             MIDDLE_CENTER, 0.9f),
                                 OUTLINE),
                        popup, {0, WORDS_Y});
    parts.boardWords = words.handle();
    // The captions and the rows make one table, a row of labels (rank, name, score) to a player.
    auto& table = Place(eng.CreateElement("LeaderboardTable"), popup, {0, 0});
    table.AddComponent<engine::Readable>(engine::Readable::Role::Table, "Leaderboard");
    auto caption = [&](const char* text, Column at, int anchor) {
        Place(Outlined(CreateLabel(eng, "", COMMON_FONT, text, 18, CAPTION, {at.width, 36}, anchor, 0.9f),
                       OUTLINE),
              table, {at.x, CAPTIONS_Y});
    };
    caption("RANK", RANK, MIDDLE_CENTER);
    caption("NAME", NAME, MIDDLE_LEFT);
    caption("TOTAL WINNINGS", SCORE, MIDDLE_RIGHT);
    // The rows get an element of their own under the table, so that FillBoardRows can clear all
    // its children and leave the captions standing.
    parts.boardRows = Place(eng.CreateElement("LeaderboardRows"), table, {0, 0}).handle();
    SelectBoardTab(span);
    KeepFingerSized(popup);
}

// Starts a tab afresh: the old rows go, the loading words show, and the board is asked for. The
// answer, good or bad, comes back through OnBoard.
void Game::SelectBoardTab(BoardSpan span) {
    auto& parts = *_gamesParts;
    LeaderboardView& view = _gamesView.leaderboard;
    view = {};
    view.span = span;
    view.state = "loading";
    view.words = "Loading the board...";
    for (BoardSpan tab : SPANS)
        if (auto* button = parts.tabs[SpanIndex(tab)].Get(); button && button->image())
            button->image()->sprite =
                engine().resources().LoadSprite(tab == span ? "Images/bt_green" : "Images/bt_gray");
    // Drawn before the request, because OnBoard may run at once, as it does without a games
    // service, and the loading view must not be painted over its result.
    FillBoardRows();
    // Each request takes a new number, which its callback carries. If THIS WEEK is request 4 and
    // TODAY is tapped before it answers, the count is 5 and answer 4 is dropped in OnBoard.
    const int request = ++parts.boardRequest;
    if (!_services.games) return OnBoard(request, qv::Fail("There is no games service on this device."));
    _services.games->LoadBoard(GPGSIds::leaderboard_total_winnings, span,
                               parts.alive.Guard([this, request](qv::Result<platform::Board> board) {
                                   OnBoard(request, std::move(board));
                               }));
}

// Turns an answer into the view's rows, state and words, then redraws. Late answers, and those
// that find the popup closed, change nothing.
void Game::OnBoard(int request, qv::Result<platform::Board> board) {
    auto& parts = *_gamesParts;
    if (request != parts.boardRequest || !parts.board.Get()) return;
    LeaderboardView& view = _gamesView.leaderboard;
    // Without a service the connection counts as Local, so the failure passed in by SelectBoardTab
    // falls to the general error words below.
    const auto connection =
        _services.games ? _services.games->Connection() : platform::GamesConnection::Local;
    auto say = [&view](const char* state, std::string words) {
        view.state = state;
        view.words = std::move(words);
    };
    // No rows need clearing here: SelectBoardTab emptied the view before asking, so a failure
    // shows words alone.
    if (!board) {
        if (connection == platform::GamesConnection::Offline)
            say("offline",
                "Offline: the board cannot be reached now. Your play is kept and sent once the "
                "network is back.");
        else if (connection == platform::GamesConnection::MovedAway)
            say("moved away", ConnectionWords());
        else
            say("error", "The board could not be loaded. " + board.error());
        FillBoardRows();
        return;
    }
    ChooseRows(*board, view);
    view.playerRanked = board->playerRanked;
    // The first case that holds gives the words: offline comes before an unverified player, and
    // that before an empty board. The rows chosen above are shown in each case.
    if (connection == platform::GamesConnection::Offline)
        say("offline",
            "Offline: this is the board as it last came. Your play is kept and sent once the "
            "network is back.");
    else if (!board->playerVerified)
        say("not verified",
            "Not verified: a report of your play failed the server's checks, so your score "
            "is not counted.");
    else if (board->top.empty())
        say("empty", "No scores on this board yet. Win a spin to be the first.");
    else
        say("ready",
            connection == platform::GamesConnection::Local ? "This board is kept on this device only." : "");
    FillBoardRows();
}

void Game::FillBoardRows() {
    auto& parts = *_gamesParts;
    const LeaderboardView& view = _gamesView.leaderboard;
    if (auto* words = parts.boardWords.Get(); words && words->text()) {
        words->text()->text = view.words;
        // The colour hangs on the exact state strings set in SelectBoardTab and OnBoard. Any state
        // but these two, "empty" included, is drawn in the warning colour.
        words->text()->color = view.state == "ready" || view.state == "loading" ? WORDS : WARNING;
    }
    engine::Element* rows = parts.boardRows.Get();
    if (!rows) return;
    // The pointers are copied out first, since destroying a row while walking the parent's own
    // list of children would upset the loop.
    std::vector<engine::Element*> old;
    for (const auto& child : rows->children()) old.push_back(child.get());
    for (engine::Element* row : old) engine().DestroyImmediate(*row);
    float y = FIRST_ROW;
    for (const auto& row : view.top) {
        AddBoardRow(*rows, row, y);
        y -= ROW;
    }
    // With 6 top rows, at y 176 down to 16, the gap stands at -16 and eleven neighbours run from
    // -48 to -368, the same last line a full top reaches.
    if (!view.around.empty()) {
        Place(Outlined(CreateLabel(engine(), "LeaderboardGap", COMMON_FONT, "...", 22, WHITE, {200, ROW - 4},
                                   MIDDLE_CENTER, 1),
                       OUTLINE),
              *rows, {0, y});
        y -= ROW;
        for (const auto& row : view.around) {
            AddBoardRow(*rows, row, y);
            y -= ROW;
        }
    }
    LayOutAgain();  // new rows, on a landscape screen, go to their pages
}

// The labels are children of the shade, so their x counts from the row's centre and their y is 0;
// moving the shade moves the whole row.
void Game::AddBoardRow(engine::Element& rows, const platform::BoardRow& row, float y) {
    auto& eng = engine();
    auto& shade = Place(CreateImage(eng, row.isPlayer ? "LeaderboardPlayerRow" : "LeaderboardRow", "",
                                    {PANEL.x - 40, ROW - 3}, row.isPlayer ? PLAYER_ROW : ROW_SHADE, SLICED),
                        rows, {0, y});
    const engine::Color color = row.isPlayer ? PLAYER_TEXT : WHITE;
    // Hands back the text component so that a caller can adjust one label after it is made, as the
    // name's does.
    auto label = [&](const std::string& text, Column at, int anchor) -> engine::Text& {
        auto& e =
            Place(Outlined(CreateLabel(eng, "", COMMON_FONT, text, 22, color, {at.width, ROW - 4}, anchor, 1),
                           OUTLINE),
                  shade, {at.x, 0});
        return *e.text();
    };
    label(culture().FormatGrouped(row.rank), RANK, MIDDLE_CENTER);
    // Another player chose this name: it shows as typed, tags and all.
    label(row.name, NAME, MIDDLE_LEFT).richText = false;
    label(culture().FormatGrouped(row.score), SCORE, MIDDLE_RIGHT);
}
