// Accounts: a device known only by its secret (kept hashed), names within their rules, and the
// transfer code that moves an account with its progress and signs the old device out.
#include <gtest/gtest.h>

#include "server/account_secret.hpp"
#include "server/tests/honest_player.hpp"
#include "server/tests/service_fixture.hpp"

namespace games::testing {
namespace {

using nlohmann::json;

// Checks accounts from outside, by calling the service's paths as a device would and reading the
// database directly where an answer cannot show what is stored. NewDevice makes an account, Call
// and its helpers send requests with a token, and HonestPlayer produces events the server should
// accept. The fixture's nowMs is the server's clock, so expiry is tested by moving it rather than
// waiting. Each test runs once per back-end named at the end, which holds both to the same
// behaviour.
class AccountsTest : public ServiceTest {};

TEST_P(AccountsTest, TheSecretIsKeptOnlyAsItsHash) {
    const Device device = NewDevice();
    EXPECT_TRUE(IsLowerHex(device.player, 32));
    EXPECT_TRUE(IsLowerHex(device.secret, 64));
    const auto session = database->Connect();
    // Read over a separate session, since the point is what the table holds and no answer would
    // show it.
    const SqlRows rows = session->Query("SELECT secret_hash FROM accounts WHERE id = $1", {device.player});
    ASSERT_EQ(rows.Size(), 1u);
    EXPECT_EQ(rows.Text(0, 0), Sha256Hex(device.secret));
    const Answer me = Me(device);
    EXPECT_EQ(me.status, 200);
    EXPECT_EQ(me.body["player"], device.player);
    EXPECT_EQ(me.body["verifiedCredit"], rules::STARTING_CREDITS);
    EXPECT_EQ(me.body["nextSeq"], 1);
    EXPECT_NE(NewDevice().secret, device.secret);
}

TEST_P(AccountsTest, OnlyTheDevicesOwnSecretSignsIn) {
    const Device mine = NewDevice();
    const Device theirs = NewDevice();
    std::string flipped = mine.secret;
    // Changes one digit to another valid one, so the token keeps its form and can be refused only
    // for its value.
    flipped[10] = flipped[10] == '0' ? '1' : '0';
    // Each entry breaks one thing: no token, a mismatched pair, a changed or shortened secret, a
    // missing dot, the wrong scheme, an unknown player, or a secret of the right length in
    // capitals that are not lower-case hex.
    const std::string tokens[] = {
        "",
        "Bearer " + theirs.player + "." + mine.secret,  // another player's id with my secret
        "Bearer " + mine.player + "." + flipped,        // a forged secret
        "Bearer " + mine.player + "." + mine.secret.substr(0, 63),
        "Bearer " + mine.player + mine.secret,
        "Basic " + mine.player + "." + mine.secret,
        "Bearer " + std::string(32, '0') + "." + mine.secret,
        "Bearer " + mine.player + "." + std::string(64, 'A'),
    };
    for (const std::string& token : tokens) {
        SCOPED_TRACE(token);
        for (const char* path : {"/games/v1/me", "/games/v1/me/progress"}) {
            const Answer answer = Call("GET", path, std::string{}, token);
            EXPECT_EQ(answer.status, 401);
            EXPECT_EQ(answer.body["error"], "signed-out");
        }
        // The event is a proper first spin, so the 401 comes from the token and not from the body.
        EXPECT_EQ(Call("POST", "/games/v1/me/events",
                       json{{"events", json::array({HonestPlayer(1, START_MS).Spin()})}}, token)
                      .status,
                  401);
    }
    // The status alone would not show that a refused call stored nothing, so the held events of
    // both players are counted.
    EXPECT_EQ(HeldEvents(mine.player) + HeldEvents(theirs.player), 0);
    // A bad token on a call where signing in is optional is still refused, never taken as anonymous.
    EXPECT_EQ(Call("GET", "/games/v1/achievements", std::string{}, tokens[2]).status, 401);
}

TEST_P(AccountsTest, NamesKeepToTheirRules) {
    const Device device = NewDevice();
    EXPECT_EQ(Me(device).body["name"].get<std::string>().rfind("Player ", 0), 0u);
    // The lengths sit on both sides of the limits: "Ada" has 3 characters and passes while "ab"
    // fails; "Twenty characters 20" has exactly 20 and passes while the next longer one has 21.
    // The last entry gives its length, 5, because a plain literal would end at the NUL.
    const std::pair<std::string, int> names[] = {
        {"Ada", 200},
        {"Lucky_Seven-7.x", 200},
        {"O'Neil", 200},
        {"Twenty characters 20", 200},
        {"ab", 400},
        {"Twenty-one characters", 400},
        {"   ", 400},
        {"<b>bold</b>", 400},
        {"Zoë", 400},
        {"tab\there", 400},
        {"new\nline", 400},
        {std::string("nul\0x", 5), 400},
    };
    for (const auto& [name, status] : names) {
        SCOPED_TRACE(name);
        const Answer answer = Call("PUT", "/games/v1/me/name", json{{"name", name}}, device.Token());
        EXPECT_EQ(answer.status, status) << answer.body;
        if (status == 200) {
            EXPECT_EQ(Me(device).body["name"], name);
        } else {
            EXPECT_EQ(answer.body["error"], "bad-name");
        }
    }
    // The fourth name was the last one accepted, so none of the eight refusals after it changed
    // what is stored.
    EXPECT_EQ(Me(device).body["name"], "Twenty characters 20");
}

TEST_P(AccountsTest, ATransferCodeMovesTheAccountOnceAndSignsTheOldDeviceOut) {
    HonestPlayer player(9, START_MS);
    const Device old = NewDevice();
    // Spins, a name and progress are all put in place first, so the transfer has something of each
    // kind to carry over.
    json batch = json::array();
    for (int i = 0; i < 25; ++i) batch.push_back(player.Spin());
    ASSERT_EQ(Send(old, batch).status, 200);
    ASSERT_EQ(Call("PUT", "/games/v1/me/name", json{{"name", "Mover"}}, old.Token()).status, 200);
    ASSERT_EQ(Call("PUT", "/games/v1/me/progress", json{{"progress", "cHJvZ3Jlc3M="}}, old.Token()).status,
              200);

    const Answer code = Call("POST", "/games/v1/me/transfer-code", std::string("{}"), old.Token());
    ASSERT_EQ(code.status, 200);
    const std::string text = code.body["code"];
    EXPECT_EQ(text.size(), 14u);
    // A code lasts 24 hours, 86,400,000 ms, from the moment it is made.
    EXPECT_EQ(code.body["expires"], START_MS + 24 * 3600 * 1000);

    // Typed on the other device in lower case and without the dashes.
    std::string typed;
    // The cast matters because tolower is undefined for a negative char.
    for (char c : text)
        if (c != '-') typed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const Answer moved = Call("POST", "/games/v1/transfer", json{{"code", typed}});
    ASSERT_EQ(moved.status, 200) << moved.body;
    EXPECT_EQ(moved.body["player"], old.player);
    EXPECT_EQ(moved.body["name"], "Mover");
    EXPECT_EQ(moved.body["progress"], "cHJvZ3Jlc3M=");
    // The player id stays and only the secret is new, so the old device's token stops matching.
    const Device now{moved.body["player"], moved.body["secret"]};
    EXPECT_NE(now.secret, old.secret);

    const Answer there = Me(now);
    EXPECT_EQ(there.body["verifiedSpins"], 25);
    EXPECT_EQ(there.body["verifiedCredit"], player.credit());
    const Answer gone = Me(old);
    // The old secret is answered with "moved" and not "signed-out", so the device can tell a
    // transfer from a bad token.
    EXPECT_EQ(gone.status, 401);
    EXPECT_EQ(gone.body["error"], "moved");
    // A copy, so that spinning it leaves player where it was; otherwise the new device's next
    // event would skip a number.
    HonestPlayer stale = player;
    EXPECT_EQ(Send(old, json::array({stale.Spin()})).body["error"], "moved");

    // The new device goes on where the old one stopped.
    EXPECT_EQ(Send(now, json::array({player.Spin()})).status, 200);
    // The code is spent.
    EXPECT_EQ(Call("POST", "/games/v1/transfer", json{{"code", text}}).status, 404);
}

TEST_P(AccountsTest, ATransferCodeExpiresAndANewOneReplacesIt) {
    const Device device = NewDevice();
    const std::string first =
        Call("POST", "/games/v1/me/transfer-code", std::string("{}"), device.Token()).body["code"];
    const std::string second =
        Call("POST", "/games/v1/me/transfer-code", std::string("{}"), device.Token()).body["code"];
    // Tried before the clock moves, so the first code fails because it was replaced and not
    // because it expired.
    EXPECT_EQ(Call("POST", "/games/v1/transfer", json{{"code", first}}).status, 404);
    // Moves by exactly a code's lifetime: at the very millisecond of its expiry the code is
    // already refused.
    nowMs += 24 * 3600 * 1000;
    const Answer late = Call("POST", "/games/v1/transfer", json{{"code", second}});
    EXPECT_EQ(late.status, 404);
    EXPECT_EQ(late.body["error"], "bad-code");
    // Failed transfers must not sign the device out; only a completed one replaces the secret.
    EXPECT_EQ(Me(device).status, 200);
}

TEST_P(AccountsTest, ProgressIsKeptAsTheDeviceSentIt) {
    const Device device = NewDevice();
    // An account that has never saved answers 404, not an empty progress.
    EXPECT_EQ(Call("GET", "/games/v1/me/progress", std::string{}, device.Token()).status, 404);
    // 200,000 is a multiple of 4, so this is whole base64 with no padding needed.
    const std::string blob(200000, 'A');
    // The clock moves on so that savedAt can be told from the time the account was made.
    nowMs += 5000;
    const Answer saved = Call("PUT", "/games/v1/me/progress", json{{"progress", blob}}, device.Token());
    EXPECT_EQ(saved.status, 200);
    EXPECT_EQ(saved.body["savedAt"], nowMs);
    const Answer read = Call("GET", "/games/v1/me/progress", std::string{}, device.Token());
    EXPECT_EQ(read.body["progress"], blob);
    EXPECT_EQ(read.body["savedAt"], nowMs);
    // In turn: characters outside the alphabet, a length that is not a multiple of 4, padding
    // before the end, and padding alone.
    for (const char* bad : {"not base64!", "abc", "ab=c", "===="}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Call("PUT", "/games/v1/me/progress", json{{"progress", bad}}, device.Token()).status, 400);
    }
    // 300,000 is also a multiple of 4 and the letters are valid, so the size is the only ground
    // for refusal.
    EXPECT_EQ(
        Call("PUT", "/games/v1/me/progress", json{{"progress", std::string(300000, 'A')}}, device.Token())
            .status,
        400);
    // The refused saves must leave the earlier blob whole.
    EXPECT_EQ(Call("GET", "/games/v1/me/progress", std::string{}, device.Token()).body["progress"], blob);
}

// The parameter picks the back-end, so a difference between the two shows as a test failing under
// one name only.
INSTANTIATE_TEST_SUITE_P(, AccountsTest, ::testing::Values(BackEnd::Sqlite, BackEnd::Postgres), BackEndName);

}  // namespace
}  // namespace games::testing
