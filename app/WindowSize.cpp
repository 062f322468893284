/*
 * Keeps the window's size between runs as two numbers in a text file, treating a damaged file as
 * no size at all.
 */
#include "app/WindowSize.hpp"

#include <fstream>
#include <string>

std::optional<WindowSize> WindowSize::Load(const std::filesystem::path& file) {
    std::ifstream in(file);
    WindowSize size;
    std::string rest;
    // "547 972" loads, but a third word makes the file invalid.
    if (!(in >> size.width >> size.height) || (in >> rest)) return std::nullopt;
    auto inBounds = [](int side) { return side >= MIN_SIDE && side <= MAX_SIDE; };
    if (!inBounds(size.width) || !inBounds(size.height)) return std::nullopt;
    return size;
}

bool WindowSize::Save(const std::filesystem::path& file) const {
    std::filesystem::path temp = file;
    temp += ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << width << ' ' << height << '\n';
        out.flush();
        if (!out) return false;
    }
    std::error_code ec;
    // The finished file replaces the old one by renaming.
    std::filesystem::rename(temp, file, ec);
    return !ec;
}
