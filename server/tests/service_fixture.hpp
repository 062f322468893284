// The service over one back-end, called in the process (no sockets) on a virtual clock: each test
// gets an empty database, SQLite in a folder of its own or the run's PostgreSQL with its tables
// emptied.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "server/games_api.hpp"
#include "server/store/database.hpp"

namespace games::testing {

enum class BackEnd { Sqlite, Postgres };

std::string BackEndName(const ::testing::TestParamInfo<BackEnd>& info);

struct Answer {
    int status = 0;
    nlohmann::json body;
};

struct Device {
    std::string player;
    std::string secret;
    std::string Token() const { return "Bearer " + player + "." + secret; }
};

// 2027-01-04 10:00 UTC, a Monday.
inline constexpr std::int64_t START_MS = 1799056800000;

class ServiceTest : public ::testing::TestWithParam<BackEnd> {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh database of the test's back-end, schema made; SQLite in the test's folder.
    std::unique_ptr<Database> OpenEmptyDatabase();
    void MakeApi(ApiLimits limits);

    Answer Call(const std::string& method, const std::string& path, const std::string& body = {},
                const std::string& token = {}, const std::string& address = "203.0.113.7");
    Answer Call(const std::string& method, const std::string& path, const nlohmann::json& body,
                const std::string& token = {});
    Device NewDevice();
    Answer Send(const Device& device, const nlohmann::json& events);
    Answer Me(const Device& device);
    // The number of events held for the player, read from the database.
    std::int64_t HeldEvents(const std::string& player);

    // A limit no test reaches, so that only the rate tests meet one.
    static ApiLimits Generous();

    std::int64_t nowMs = START_MS;
    std::filesystem::path folder;
    std::unique_ptr<Database> database;
    std::unique_ptr<GamesApi> api;
};

}  // namespace games::testing
