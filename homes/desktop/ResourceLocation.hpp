// Where the program finds the resources the build made. Every place is relative to the program's own
// folder, so a build tree, an unpacked archive and an installation under any prefix all work, and an
// installed program never reads the build tree it came from.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

// The folders to look in, in order: beside the program, the build tree's resources (the program
// lives in its app/ folder), and the installed data folder.
std::vector<std::filesystem::path> ResourceCandidates(const std::filesystem::path& programDir);

// The first candidate that holds the game's resources, or nullopt.
std::optional<std::filesystem::path> FindResourceRoot(const std::filesystem::path& programDir);

// The folder of the running program.
std::filesystem::path ProgramDir();
