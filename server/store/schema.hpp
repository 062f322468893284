// The games server's one schema, as numbered migrations that every back-end runs in order. A database
// records the migrations it has had; a server brings it up to date at start, and several servers
// starting at once on one database each find the others' work done.
#pragma once

#include "server/store/database.hpp"

namespace games {

// The highest migration number this build knows.
int SchemaVersion();

// Runs the migrations the database has not had yet; throws StoreError when it cannot.
void MigrateSchema(DatabaseSession& session, std::int64_t nowMs);

}  // namespace games
