/*
 * Builds the service in SetUp and takes it apart in TearDown, with request helpers in between.
 * Call turns plain strings into a request and hands it straight to Handle; the other request
 * helpers go through it. Send and Me sign in with the credentials NewDevice got back, while
 * HeldEvents asks the database itself.
 */
#include "server/tests/service_fixture.hpp"

#include <unistd.h>

#include "server/store/schema.hpp"
#include "server/tests/postgres_cluster.hpp"

namespace games::testing {

std::string BackEndName(const ::testing::TestParamInfo<BackEnd>& info) {
    return info.param == BackEnd::Sqlite ? "Sqlite" : "Postgres";
}

void ServiceTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-games-test-XXXXXX").string();
    // mkdtemp writes the real name over the six X's, so pattern is the folder's path only
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    // The skip returns from SetUp at once with database and api still null; TearDown runs all the
    // same.
    if (GetParam() == BackEnd::Postgres && !PostgresCluster::Shared())
        GTEST_SKIP() << "no PostgreSQL: " << PostgresCluster::WhyNot();
    database = OpenEmptyDatabase();
    MakeApi(Generous());
}

void ServiceTest::TearDown() {
    // The service was built on *database, so it goes first; the database then closes before its
    // folder is removed.
    api.reset();
    database.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

std::unique_ptr<Database> ServiceTest::OpenEmptyDatabase() {
    std::unique_ptr<Database> db = GetParam() == BackEnd::Sqlite
                                       ? OpenDatabase("", folder.string())
                                       : OpenDatabase(PostgresCluster::Shared()->Url(), "");
    const auto session = db->Connect();
    MigrateSchema(*session, START_MS);
    // The PostgreSQL server outlives a test, so earlier rows may remain. TRUNCATE fails on a
    // missing table, hence the schema first.
    if (GetParam() == BackEnd::Postgres)
        session->Execute(
            "TRUNCATE accounts, revoked_secrets, events, board_scores, bucket_counts, achievements, "
            "counters, progress,"
            " transfer_codes");
    return db;
}

void ServiceTest::MakeApi(ApiLimits limits) {
    // The clock reads nowMs at each call, so a test moves the service's time by changing that
    // field.
    api = std::make_unique<GamesApi>(*database, limits, [this] { return nowMs; });
}

ApiLimits ServiceTest::Generous() {
    ApiLimits limits;
    limits.addressPerSecond = 1e6;
    limits.accountPerSecond = 1e6;
    limits.signupsPerMinute = 1e6;
    return limits;
}

Answer ServiceTest::Call(const std::string& method, const std::string& path, const std::string& body,
                         const std::string& token, const std::string& address) {
    http::HttpRequest request;
    request.method = method;
    request.target = path;
    const auto question = path.find('?');
    request.path = path.substr(0, question);
    if (question != std::string::npos) request.query = path.substr(question + 1);
    request.body = body;
    request.peer = "127.0.0.1";
    request.headers["x-real-ip"] = address;
    if (!token.empty()) request.headers["authorization"] = token;
    const http::HttpResponse response = api->Handle(request);
    // Parsing without exceptions turns a body that is not JSON into a discarded value; an empty
    // one becomes {}.
    Answer answer{response.status,
                  nlohmann::json::parse(response.body.empty() ? "{}" : response.body, nullptr, false)};
    return answer;
}

Answer ServiceTest::Call(const std::string& method, const std::string& path, const nlohmann::json& body,
                         const std::string& token) {
    return Call(method, path, body.dump(), token);
}

Device ServiceTest::NewDevice() {
    // The explicit std::string picks the overload: a bare literal would fit the JSON one as well.
    const Answer made = Call("POST", "/games/v1/accounts", std::string("{}"));
    EXPECT_EQ(made.status, 200) << made.body;
    return {made.body.value("player", ""), made.body.value("secret", "")};
}

Answer ServiceTest::Send(const Device& device, const nlohmann::json& events) {
    return Call("POST", "/games/v1/me/events", nlohmann::json{{"events", events}}, device.Token());
}

Answer ServiceTest::Me(const Device& device) {
    return Call("GET", "/games/v1/me", std::string{}, device.Token());
}

std::int64_t ServiceTest::HeldEvents(const std::string& player) {
    const auto session = database->Connect();
    return session->Query("SELECT COUNT(*) FROM events WHERE player = $1", {player}).Int(0, 0);
}

}  // namespace games::testing
