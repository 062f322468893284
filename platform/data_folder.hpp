// Where the player's saved state lives on the desktop, and whether a folder may be used for it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace platform {

// $XDG_DATA_HOME/<maker>/<game>, else ~/.local/share/<maker>/<game>. As the XDG rules say, a value
// that is empty or not an absolute path counts as unset, so the folder never lands at the root of the
// file system. The values are passed in (nullptr: unset) so that the rule can be checked alone.
std::filesystem::path DefaultDataHome(const char* xdgDataHome, const char* home);
std::filesystem::path DefaultDataFolder(const char* xdgDataHome, const char* home, const std::string& maker,
                                        const std::string& game);

// The runner's home: HOME when it is an absolute path, else the one the user database gives; nothing
// when neither does (never a folder other users share).
std::optional<std::filesystem::path> HomeFolderOf(const char* home);

// Whether a data folder may be used. It fails, saying why, when it, or one of the folders the game made
// on the way to it below `madeBelow` (the maker's folder inside the data home), exists and belongs to
// another user, or is a link another user made. Whoever owns a folder can swap what lies in it, so this
// program would then write into, or read from, another user's files. It succeeds when every one is the
// runner's own or is not there yet. Without `madeBelow` only the folder itself is looked at (one the player
// named).
qv::Status CheckDataFolderIsOwn(const std::filesystem::path& folder,
                                const std::filesystem::path& madeBelow = {});

}  // namespace platform
