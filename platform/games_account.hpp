// The device's account with the games server: its id and the device's secret, kept in the data folder
// (mode 0600, written whole through the atomic write) for the silent sign-in of later starts. The
// secret is never logged. The file names the server it belongs to: another server's account is none.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace platform {

struct GamesAccount {
    std::string player;  // 32 hex digits
    std::string secret;  // 64 hex digits

    // The Authorization header of the account's calls.
    std::string Authorization() const { return "Authorization: Bearer " + player + "." + secret; }

    // The account kept in `file` for the server at `address`; none when there is no file, it does not
    // read, or it belongs to another server.
    static std::optional<GamesAccount> Load(const std::filesystem::path& file, const std::string& address);
    // Fails, saying why, when the file cannot be written.
    qv::Status Store(const std::filesystem::path& file, const std::string& address) const;
    // The account is gone from this device (taken to another one, or signed out for good).
    static void Forget(const std::filesystem::path& file);

    // An id or secret as the server hands them out: hex digits of the right length.
    static bool IsHex(const std::string& text, std::size_t length);
};

}  // namespace platform
