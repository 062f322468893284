/*
 * StateJson writes one JSON object by hand into a string stream: the machine's fields, its ledger
 * and the games screens if there is a game, then the root containers and open popups, then the
 * accessible view if there is an announcer. The small helpers turn single values, vectors and rows
 * into JSON pieces, and free text such as names and messages passes through JsonText so that it
 * cannot end a string early. Nothing is kept between calls; each one reads the engine and game
 * afresh.
 */
#include "app/core/StateJson.hpp"

#include <cstdio>
#include <sstream>
#include <string_view>

#include "app/core/AccessibleButtons.hpp"
#include "app/core/Announcer.hpp"
#include "app/core/Popups.hpp"
#include "app/core/ReadableScreen.hpp"
#include "engine/engine.hpp"
#include "game/Game.hpp"
#include "platform/games_service.hpp"
#include "platform/network_games_service.hpp"
#include "platform/services.hpp"
#include "platform/culture.hpp"

// Goes byte by byte and adds no surrounding quotes, so the caller supplies them or uses Quoted.
// Bytes of 0x80 and above pass through unchanged, which leaves UTF-8 sequences whole.
std::string JsonText(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

namespace {

// Keeps at most six significant digits and drops trailing zeros: 0.5 stays 0.5, while 1234567
// becomes 1.23457e+06, which is still a valid JSON number.
std::string JsonNumber(float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", value);
    return buf;
}

// Elements go through std::to_string, so the container must hold numbers and allow indexing.
// Values 1 and 2 give [1,2]; an empty container gives [].
template <class Container>
std::string Array(const Container& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + std::to_string(values[i]);
    return out + "]";
}

// Returns words because a stream prints a bool as 1 or 0 by default, which JSON would read as a
// number.
const char* Bool(bool value) {
    return value ? "true" : "false";
}

std::string Vec(engine::Vector2 v) {
    return "[" + JsonNumber(v.x) + "," + JsonNumber(v.y) + "]";
}

// The switch has no default, so a compiler can warn about an enumerator left out of it; the
// question mark is for a value that matches no case.
const char* ConnectionName(platform::GamesConnection connection) {
    switch (connection) {
        case platform::GamesConnection::Local:
            return "local";
        case platform::GamesConnection::Online:
            return "online";
        case platform::GamesConnection::Offline:
            return "offline";
        case platform::GamesConnection::SignedOut:
            return "signed-out";
        case platform::GamesConnection::MovedAway:
            return "moved-away";
    }
    return "?";
}

// How the games service stands: its connection and the player's name; with our server, the booked
// play it has not taken yet and whether it found all of it consistent.
std::string GamesServiceJson(const platform::GamesService& games) {
    std::ostringstream j;
    j << "{\"connection\":\"" << ConnectionName(games.Connection()) << "\",\"name\":\"" << JsonText(games.DisplayName())
      << "\"";
    // The cast succeeds only for the networked service, so with any other service "waiting" and
    // "verified" are absent, not null or zero.
    if (const auto* network = dynamic_cast<const platform::NetworkGamesService*>(&games))
        j << ",\"waiting\":" << network->WaitingEvents() << ",\"verified\":" << Bool(network->Verified());
    return j.str() + "}";
}

std::string Quoted(std::string_view text) {
    return "\"" + JsonText(text) + "\"";
}

// The rank is the row's own and not its place in the list, so rows from the middle of a board keep
// their numbers. The std::string in the middle is needed because two character pointers cannot be
// added.
std::string RowsJson(const std::vector<platform::BoardRow>& rows) {
    std::string out = "[";
    for (size_t i = 0; i < rows.size(); ++i)
        out += (i ? ",{" : "{") + std::string("\"rank\":") + std::to_string(rows[i].rank) +
               ",\"name\":" + Quoted(rows[i].name) + ",\"score\":" + std::to_string(rows[i].score) +
               ",\"player\":" + Bool(rows[i].isPlayer) + "}";
    return out + "]";
}

// How the games service stands, and what its screens show, each null while closed.
std::string GamesJson(const GamesScreensView& view, const platform::GamesService* games) {
    std::ostringstream j;
    const LeaderboardView& board = view.leaderboard;
    j << "{\"leaderboard\":";
    // The key is written either way and only its value changes, so a reader can tell a closed
    // screen, null, from an open one with empty rows. The achievements and account below follow
    // the same pattern.
    if (board.open)
        j << "{\"tab\":" << Quoted(BoardSpanCaption(board.span)) << ",\"state\":" << Quoted(board.state)
          << ",\"words\":" << Quoted(board.words) << ",\"rows\":" << RowsJson(board.top)
          << ",\"around\":" << RowsJson(board.around) << "}";
    else
        j << "null";
    const AchievementsView& achievements = view.achievements;
    j << ",\"achievements\":";
    if (achievements.open) {
        j << "{\"state\":" << Quoted(achievements.state) << ",\"words\":" << Quoted(achievements.words)
          << ",\"list\":[";
        for (size_t i = 0; i < achievements.achievements.size(); ++i) {
            const AchievementView& a = achievements.achievements[i];
            // The share is narrowed to a float and written with at most six significant digits, so
            // 0.123456789 comes out as 0.123457.
            j << (i ? "," : "") << "{\"id\":" << Quoted(a.id) << ",\"title\":" << Quoted(a.title)
              << ",\"unlocked\":" << Bool(a.unlocked) << ",\"date\":" << Quoted(a.date)
              << ",\"share\":" << JsonNumber(static_cast<float>(a.share)) << "}";
        }
        j << "]}";
    } else {
        j << "null";
    }
    const AccountView& account = view.account;
    j << ",\"account\":";
    if (account.open)
        j << "{\"signingIn\":" << Bool(account.signingIn) << ",\"connection\":" << Quoted(account.connection)
          << ",\"name\":" << Quoted(account.name) << ",\"nameWords\":" << Quoted(account.nameWords)
          << ",\"transferCode\":" << Quoted(account.transferCode)
          << ",\"transferWords\":" << Quoted(account.transferWords) << ",\"code\":" << Quoted(account.code)
          << ",\"takeWords\":" << Quoted(account.takeWords) << "}";
    else
        j << "null";
    // A missing service is allowed and gives null, separately from whether any of the screens are
    // open.
    j << ",\"service\":" << (games ? GamesServiceJson(*games) : "null");
    j << "}";
    return j.str();
}

}  // namespace

std::string StateJson(const engine::Engine& engine, const Game* game, const Announcer* announcer,
                      const platform::Culture* culture) {
    std::ostringstream j;
    j << "{";
    // Every group in this block ends with its own comma, since "containers" always follows.
    // Without a game the block is skipped and the object starts directly at "containers", so a
    // group added here must keep its trailing comma.
    if (game) {
        const Game& g = *game;
        j << "\"_credit\":" << g._credit << ",\"_payline\":" << g._payline << ",\"_bet\":" << g._bet
          << ",\"_win\":" << g._win << ",\"_spinCount\":" << g._spinCount
          << ",\"_reelIndex\":" << Array(g._reelIndex) << ",\"_winType\":" << Array(g._winType)
          << ",\"_winPayline\":" << Array(g._winPayline) << ",\"isSpinning\":" << Bool(g.isSpinning)
          << ",\"isRunningEffect\":" << Bool(g.isRunningEffect) << ",\"isSound\":" << Bool(g.isSound)
          << ",\"isReview\":" << Bool(g.isReview) << ",\"isHourly\":" << Bool(g.isHourly)
          << ",\"isDaily\":" << Bool(g.isDaily) << ",\"isAdShown\":" << Bool(g.isAdShown)
          << ",\"isBanner\":" << Bool(g.isBanner) << ",\"hourly\":\"" << g.hourly.ToIso8601()
          << "\",\"daily\":\"" << g.daily.ToIso8601() << "\""
          << ",\"WIN_SIZE\":" << Vec(g.WIN_SIZE) << ",\"SAFE_SIZE\":" << Vec(g.SAFE_SIZE)
          << ",\"SAFE_POSITION\":" << Vec(g.SAFE_POSITION)
          << ",\"BANNER_HEIGHT\":" << JsonNumber(g.BANNER_HEIGHT) << ",";
        // The credit inside the ledger is what BookedCredit() returns, while "_credit" above is
        // the machine's own field; the two are written separately and not compared here.
        const Ledger& ledger = g.ledger();
        j << "\"ledger\":{\"start\":" << ledger.start << ",\"bets\":" << ledger.bets
          << ",\"wins\":" << ledger.wins << ",\"rewards\":" << ledger.rewards
          << ",\"credit\":" << g.BookedCredit() << "},";
        j << "\"games\":" << GamesJson(g.gamesScreens(), g.services().games) << ",";
    }
    const std::vector<OpenPopup> popups = OpenPopups(engine);
    j << "\"containers\":[";
    bool first = true;
    for (const auto& root : engine.roots()) {
        j << (first ? "" : ",") << "\"" << JsonText(root->name()) << "\"";
        first = false;
    }
    j << "],\"popups\":[";
    // Popup names go in without JsonText, so a kind's name must hold no quotes, backslashes or
    // control characters.
    for (size_t i = 0; i < popups.size(); ++i) j << (i ? "," : "") << "\"" << popups[i].kind->name << "\"";
    j << "]";
    if (announcer) {
        // The buttons are collected once and used for both lists, because a readable item names
        // its button by its place in this vector. Two separate collections could let those numbers
        // point at the wrong button. With no culture given, the readable screen falls back to
        // EnUs().
        const std::vector<AccessibleButton> buttons = AccessibleButtons(engine);
        j << ",\"buttons\":" << AccessibleButtonsJson(buttons) << ",\"readable\":"
          << ReadableScreenJson(ReadScreen(engine, game, buttons, culture ? *culture : platform::Culture::EnUs()))
          << ",\"announcement\":\"" << JsonText(announcer->last()) << "\"";
    }
    j << "}";
    return j.str();
}
