// Where the player's saved state lives on the desktop, and whether a folder may be used for it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// $XDG_DATA_HOME/<maker>/<game>, else ~/.local/share/<maker>/<game>. As the XDG rules say, a value
// that is empty or not an absolute path counts as unset, so the folder never lands at the root of the
// file system. The values are passed in (nullptr: unset) so that the rule can be checked alone.
std::filesystem::path DefaultDataFolder(const char* xdgDataHome, const char* home, const std::string& maker,
                                        const std::string& game);

// Why a data folder is refused: it exists and belongs to another user, whose files this program would
// then write into. Nothing when it is the runner's own, or is not there yet.
std::optional<std::string> ForeignDataFolder(const std::filesystem::path& folder);

}  // namespace platform
