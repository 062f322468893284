// Replacing a kept file whole. Every file the game keeps (preferences, schedules, the stand-ins' state,
// cached pictures, the window size) is written through here, so a crash or a full disk at any moment
// leaves on disk either the old file or the new one, never a mix or a stub.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.hpp"

namespace platform {

// The hidden file beside `file` that a write goes through before it is renamed over `file`.
std::filesystem::path AtomicTemporaryPath(const std::filesystem::path& file);

// Creates the folder if needed (mode 0700), removes whatever name is left at the temporary path and
// writes `bytes` to a temporary file made afresh (mode 0600, never through a link),
// flushes it to disk, renames it over `file` and flushes the folder so the rename itself is durable.
// On failure the temporary file is removed and `file` is left as it was; the error names the folder
// when it takes no files at all (so every file kept there fails with the same words), else the file.
qv::Status WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// As WriteFileAtomically, keeping two generations: once the new bytes are on disk and read back as
// written, the file they replace becomes `previous` (in the same folder), and only then is the new one
// renamed into place. A crash at any moment leaves at least one of the two whole.
qv::Status WriteFileKeepingPrevious(const std::filesystem::path& file, const std::filesystem::path& previous,
                                    std::string_view bytes);

}  // namespace platform
