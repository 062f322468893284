// The games service: silent and interactive sign-in, score and progress reports, and what the game's own
// leaderboard and achievements screens show (boards by span, achievements with their rarity), the
// player's display name, the transfer code that moves an account to another device, and the booked
// spins and rewards the service verifies. Callbacks arrive on the main thread.
//
// A service that has no board, no names or no transfer (a phone's, or a stand-in without them) keeps
// the defaults, which answer with an Error saying so; the game shows that in words.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "game/play/PlayEvent.hpp"

namespace platform {

enum class SignInStatus { Success, InternalError, Canceled };

// The periods a board ranks: every verified win ever, this ISO week (from Monday 00:00 UTC), today (UTC).
enum class BoardSpan { AllTime, Week, Today };

struct BoardRow {
    std::int64_t rank = 0;  // 1 is the best
    std::string name;       // display name, plain text (never markup)
    std::int64_t score = 0;
    bool isPlayer = false;  // the signed-in player's own row
};

struct Board {
    BoardSpan span = BoardSpan::AllTime;
    std::vector<BoardRow> top;     // up to 50, best first
    std::vector<BoardRow> around;  // the player's row with up to five above and five below; empty when unranked
    bool playerRanked = false;     // the player has a verified score on this board
    bool playerVerified = true;    // false: a report of the player's failed verification; the entry is not counted
};

struct AchievementInfo {
    std::string id;                // one of GPGSIds' achievement ids
    bool unlocked = false;
    std::int64_t unlockedAt = 0;   // Unix seconds, UTC; 0 when locked
    double share = 0;              // of all players who have it, 0..1
};

// How the service stands: kept on this device only, signed in and reachable, signed in but the network
// is down (reports wait), signed out, or the account was taken to another device by its transfer code.
enum class GamesConnection { Local, Online, Offline, SignedOut, MovedAway };

// A booked credit change the service checks: a spin, a reward or a start (game/play).
using play::PlayEvent;
using play::PlayPoint;

class GamesService {
  public:
    virtual ~GamesService() = default;
    virtual void Authenticate(std::function<void(SignInStatus)> onResult) = 0;
    virtual void ManuallyAuthenticate(std::function<void(SignInStatus)> onResult) = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual void ShowLeaderboardUI(const std::string& leaderboardId) = 0;
    virtual void ShowAchievementsUI() = 0;
    virtual void ReportScore(std::int64_t score, const std::string& leaderboardId,
                             std::function<void(bool)> onDone) = 0;
    virtual void ReportProgress(const std::string& achievementId, double progress,
                                std::function<void(bool)> onDone) = 0;

    virtual GamesConnection Connection() const { return GamesConnection::Local; }
    virtual std::string DisplayName() const { return {}; }
    virtual void SetDisplayName(const std::string& name, std::function<void(qv::Status)> onDone) {
        (void)name;
        onDone(qv::Fail("This games service keeps no names."));
    }
    virtual void LoadBoard(const std::string& leaderboardId, BoardSpan span,
                           std::function<void(qv::Result<Board>)> onDone) {
        (void)leaderboardId;
        (void)span;
        onDone(qv::Fail("This games service has no board."));
    }
    virtual void LoadAchievements(std::function<void(qv::Result<std::vector<AchievementInfo>>)> onDone) {
        onDone(qv::Fail("This games service lists no achievements."));
    }
    // A code another device takes the account with (with its progress); this device is signed out then.
    virtual void MakeTransferCode(std::function<void(qv::Result<std::string>)> onDone) {
        onDone(qv::Fail("This games service cannot move an account."));
    }
    virtual void TakeAccountByCode(const std::string& code, std::function<void(qv::Status)> onDone) {
        (void)code;
        onDone(qv::Fail("This games service cannot move an account."));
    }
    // A booked spin or reward, in the order booked; a service that verifies play queues and sends it.
    virtual void RecordPlay(const PlayEvent& event) { (void)event; }
    // The game reads its state again when the service has replaced the store with the account's
    // progress (an account taken from another device by its transfer code).
    virtual void OnProgressReplaced(std::function<void()> reload) { (void)reload; }
};

}  // namespace platform
