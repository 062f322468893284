#include "platform/data_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace fs = std::filesystem;

namespace {

bool IsAbsolute(const char* value) {
    return value && *value && fs::path(value).is_absolute();
}

// Without a usable HOME the folder the program runs in stands for it, as it did when the platform's
// own lookup failed.
fs::path HomeFolder(const char* home) {
    if (IsAbsolute(home)) return home;
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    return ec ? fs::temp_directory_path() : here;
}

}  // namespace

fs::path DefaultDataFolder(const char* xdgDataHome, const char* home, const std::string& maker,
                           const std::string& game) {
    const fs::path base = IsAbsolute(xdgDataHome) ? fs::path(xdgDataHome) : HomeFolder(home) / ".local" / "share";
    return base / maker / game;
}

std::optional<std::string> ForeignDataFolder(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
    if (info.st_uid == ::geteuid()) return std::nullopt;
    return "the data folder " + folder.string() + " belongs to another user (uid " + std::to_string(info.st_uid) +
           "); choose a folder of your own with --data-dir";
}

}  // namespace platform
