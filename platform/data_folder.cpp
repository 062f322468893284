/*
 * Chooses the folder for saved data and checks who owns it. The choice falls from the XDG value to
 * the home folder, then the user database, then the working directory, skipping paths that are not
 * absolute. The ownership check collects the folder and its parents up to a given base and
 * compares each owner with the effective user. Nothing here creates a folder.
 */
#include "platform/data_folder.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace platform {
namespace fs = std::filesystem;

namespace {

bool IsAbsolute(const char* value) {
    return value && *value && fs::path(value).is_absolute();
}

// Without a usable HOME (or a home in the user database) the folder the program runs in stands for it,
// as it did when the platform's own lookup failed.
fs::path HomeFolder(const char* home) {
    if (auto found = HomeFolderOf(home)) return *found;
    // The error code keeps a working directory that has been removed from throwing; the temporary
    // folder is used then.
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    return ec ? fs::temp_directory_path() : here;
}

qv::Status CheckOwnOne(const fs::path& folder) {
    struct stat link {};
    if (::lstat(folder.c_str(), &link) != 0) return {};
    struct stat target = link;
    // A link that leads nowhere has no target to look at, so the link's own details stand in for
    // it.
    if (S_ISLNK(link.st_mode) && ::stat(folder.c_str(), &target) != 0) target = link;
    // Both owners count: another user could repoint a link of theirs, and a link of our own may
    // lead into a foreign folder.
    for (const struct stat* info : {&link, &target})
        if (info->st_uid != ::geteuid())
            return qv::Fail("the data folder " + folder.string() + " belongs to another user (uid " +
                            std::to_string(info->st_uid) + "); choose a folder of your own with --data-dir");
    return {};
}

}  // namespace

std::optional<fs::path> HomeFolderOf(const char* home) {
    if (IsAbsolute(home)) return fs::path(home);
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && IsAbsolute(entry->pw_dir))
        return fs::path(entry->pw_dir);
    return std::nullopt;
}

fs::path DefaultDataHome(const char* xdgDataHome, const char* home) {
    return IsAbsolute(xdgDataHome) ? fs::path(xdgDataHome) : HomeFolder(home) / ".local" / "share";
}

fs::path DefaultDataFolder(const char* xdgDataHome, const char* home, const std::string& maker,
                           const std::string& game) {
    return DefaultDataHome(xdgDataHome, home) / maker / game;
}

qv::Status CheckDataFolderIsOwn(const fs::path& folder, const fs::path& madeBelow) {
    std::vector<fs::path> made{folder};
    const fs::path below = madeBelow.lexically_normal();
    const fs::path normal = folder.lexically_normal();
    // Compares whole path components, not characters, so /data/ab does not count as inside
    // /data/a.
    const bool inside =
        !below.empty() &&
        std::mismatch(below.begin(), below.end(), normal.begin(), normal.end()).first == below.end();
    if (inside)
        for (fs::path up = normal.parent_path(); up != below && up.has_relative_path(); up = up.parent_path())
            made.push_back(up);
    // From the top down: the first foreign one is the one to name.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (auto own = CheckOwnOne(*it); !own) return own;
    return {};
}

}  // namespace platform
