/*
 * Reads and writes the account as lines of a name, one space and a value, and checks ids and
 * secrets for hex digits. Store writes what Load reads back, so the two must keep the same names
 * and layout.
 */
#include "platform/games_account.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/atomic_file.hpp"

namespace platform {

bool GamesAccount::IsHex(const std::string& text, std::size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

std::optional<GamesAccount> GamesAccount::Load(const std::filesystem::path& file, const std::string& address) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::string server;
    GamesAccount account;
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        // A line without a space is skipped, an unknown name has no effect, and of a repeated name
        // the last value wins.
        if (space == std::string::npos) continue;
        const std::string name = line.substr(0, space);
        const std::string value = line.substr(space + 1);
        if (name == "server") server = value;
        if (name == "player") account.player = value;
        if (name == "secret") account.secret = value;
    }
    // A missing player or secret line leaves an empty string, which fails the length check here.
    if (server != address || !IsHex(account.player, 32) || !IsHex(account.secret, 64)) return std::nullopt;
    return account;
}

qv::Status GamesAccount::Store(const std::filesystem::path& file, const std::string& address) const {
    std::ostringstream out;
    out << "server " << address << "\nplayer " << player << "\nsecret " << secret << "\n";
    return WriteFileAtomically(file, out.str());
}

void GamesAccount::Forget(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

}  // namespace platform
