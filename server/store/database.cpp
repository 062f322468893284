/*
 * Picks the back-end from the address and turns the text cells a session hands back into numbers
 * or text, with NULL read as 0 or as no text.
 */
#include "server/store/database.hpp"

#include <charconv>

#include "server/store/postgres_database.hpp"
#include "server/store/sqlite_database.hpp"

namespace games {

std::int64_t SqlRows::Int(std::size_t row, std::size_t column) const {
    const Cell& cell = _rows.at(row).at(column);
    if (!cell) return 0;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(cell->data(), cell->data() + cell->size(), value);
    // The number must fill the cell: "12a" stops at the a and throws, as does a value past 64
    // bits.
    if (error != std::errc{} || end != cell->data() + cell->size())
        throw StoreError(StoreError::Kind::Fault, "not a whole number in the database: " + *cell);
    return value;
}

const std::string& SqlRows::Text(std::size_t row, std::size_t column) const {
    // Static, because the caller gets a reference that must outlive this call.
    static const std::string none;
    const Cell& cell = _rows.at(row).at(column);
    return cell ? *cell : none;
}

std::unique_ptr<Database> OpenDatabase(const std::string& databaseUrl, const std::string& dataDir) {
    if (databaseUrl.rfind("postgresql://", 0) == 0 || databaseUrl.rfind("postgres://", 0) == 0)
        return std::make_unique<PostgresDatabase>(databaseUrl);
    return std::make_unique<SqliteDatabase>(dataDir + "/games.sqlite3");
}

}  // namespace games
