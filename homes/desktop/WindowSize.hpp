// The window's size between runs, kept in the data folder as one line "WIDTH HEIGHT".
#pragma once

#include <filesystem>
#include <optional>

struct WindowSize {
    int width = 0;
    int height = 0;

    static constexpr int MIN_SIDE = 120;
    static constexpr int MAX_SIDE = 16384;

    static std::filesystem::path File(const std::filesystem::path& dataDir) { return dataDir / "window.txt"; }
    // The size saved before, or nullopt when there is none or it is damaged or out of bounds.
    static std::optional<WindowSize> Load(const std::filesystem::path& file);
    // Replaces the file as a whole, as every file the game keeps is replaced; false on failure.
    bool Save(const std::filesystem::path& file) const;
};
