// The shared back-end: PostgreSQL (or a database that speaks its protocol and SQL) over libpq. Every
// server process keeps its own connections; nothing else is shared between them.
#pragma once

#include "server/store/database.hpp"

namespace games {

class PostgresDatabase : public Database {
  public:
    explicit PostgresDatabase(std::string url) : _url(std::move(url)) {}
    std::unique_ptr<DatabaseSession> Connect() override;
    std::string Describe() const override;

  private:
    std::string _url;
};

}  // namespace games
