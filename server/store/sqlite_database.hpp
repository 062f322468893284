// The embedded back-end: one SQLite file in the server's data folder, in WAL mode so that readers do
// not wait for the writer; writes take the file's lock when their transaction begins.
#pragma once

#include "server/store/database.hpp"

namespace games {

class SqliteDatabase : public Database {
  public:
    explicit SqliteDatabase(std::string file) : _file(std::move(file)) {}
    std::unique_ptr<DatabaseSession> Connect() override;
    std::string Describe() const override { return "SQLite " + _file; }

  private:
    std::string _file;
};

}  // namespace games
