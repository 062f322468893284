// Accounts: making one (the first silent sign-in), knowing a device by its secret, display names,
// transfer codes that move an account to another device, and the progress kept for the player.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/store/database.hpp"
#include "server/verified_state.hpp"

namespace games {

struct Account {
    std::string id;
    std::string name;
    std::int64_t createdMs = 0;
    bool consistent = true;
    std::int64_t refusedSeq = 0;  // the event last refused, while not consistent
    std::string refusedReason;
    VerifiedState state;
};

struct NewAccount {
    std::string id;
    std::string secret;  // given to the device once, never kept
    std::string name;
};

struct Transferred {
    NewAccount account;
    std::optional<std::string> progress;
};

class AccountStore {
  public:
    static NewAccount Create(DatabaseSession& session, std::int64_t nowMs);

    // The account a bearer token names; Refusal 401 ("signed-out", or "moved" for a secret a transfer
    // revoked) otherwise.
    static Account Authenticate(DatabaseSession& session, const std::string& authorization);
    // The account when the token is good, nothing when there is none; Refusal 401 for a bad one.
    static std::optional<Account> AuthenticateIfGiven(DatabaseSession& session,
                                                      const std::string& authorization);

    static std::optional<Account> Load(DatabaseSession& session, const std::string& id);

    // Refusal 400 "bad-name" for a name outside the rules.
    static void Rename(DatabaseSession& session, const std::string& id, const std::string& name);
    static void CheckName(const std::string& name);

    // A new code (any earlier one of the account stops working) and when it expires.
    static std::pair<std::string, std::int64_t> MakeTransferCode(DatabaseSession& session,
                                                                 const std::string& id, std::int64_t nowMs);
    // Moves the account to this device: a new secret, the old one revoked. Refusal 404 "bad-code".
    static Transferred TakeByCode(DatabaseSession& session, const std::string& code, std::int64_t nowMs);

    static std::optional<std::pair<std::string, std::int64_t>> Progress(DatabaseSession& session,
                                                                        const std::string& id);
    static void SaveProgress(DatabaseSession& session, const std::string& id, const std::string& data,
                             std::int64_t nowMs);

    static constexpr std::int64_t TRANSFER_CODE_LIFETIME_MS = 24LL * 3600 * 1000;
};

// The code as typed: upper case, dashes and spaces dropped.
std::string NormalisedTransferCode(const std::string& code);

}  // namespace games
