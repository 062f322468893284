/*
 * Reads and writes the two sides as text, and takes back only what passes the checks on form and
 * range.
 */
#include "homes/desktop/WindowSize.hpp"

#include <fstream>
#include <string>

#include "platform/atomic_file.hpp"

std::optional<WindowSize> WindowSize::Load(const std::filesystem::path& file) {
    std::ifstream in(file);
    WindowSize size;
    std::string rest;
    // Anything after the two numbers marks the file as damaged: "800 600 x" gives nothing.
    if (!(in >> size.width >> size.height) || (in >> rest)) return std::nullopt;
    auto inBounds = [](int side) { return side >= MIN_SIDE && side <= MAX_SIDE; };
    if (!inBounds(size.width) || !inBounds(size.height)) return std::nullopt;
    return size;
}

bool WindowSize::Save(const std::filesystem::path& file) const {
    return static_cast<bool>(
        platform::WriteFileAtomically(file, std::to_string(width) + ' ' + std::to_string(height) + '\n'));
}
