/*
 * Tries a fixed series of folders around the program's own and settles on the first with an Images
 * folder inside.
 */
#include "homes/desktop/ResourceLocation.hpp"

#include <SDL.h>

#ifndef QV_DATA_FROM_BIN
#define QV_DATA_FROM_BIN "../share/games/quorvex"
#endif

std::vector<std::filesystem::path> ResourceCandidates(const std::filesystem::path& programDir) {
    return {programDir / "resources", programDir / ".." / "resources", programDir / QV_DATA_FROM_BIN};
}

std::optional<std::filesystem::path> FindResourceRoot(const std::filesystem::path& programDir) {
    for (const auto& candidate : ResourceCandidates(programDir)) {
        std::error_code ec;
        // With ec, a folder that cannot be examined counts as absent instead of throwing.
        if (std::filesystem::is_directory(candidate / "Images", ec))
            return std::filesystem::weakly_canonical(candidate, ec);
    }
    return std::nullopt;
}

std::filesystem::path ProgramDir() {
    std::filesystem::path dir = ".";
    if (char* base = SDL_GetBasePath()) {
        // Copied before the free, as SDL's string is the caller's to release; on null "." stands.
        dir = base;
        SDL_free(base);
    }
    return dir;
}
