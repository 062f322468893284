// The check a start makes before it loads anything: every file of the build's resource list
// (manifest.list, "SIZE PATH" a line) is there at its size, and the fallback font is there whole. A
// damaged installation is refused with the names of its faulty files instead of drawing white boxes
// and playing silence.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// What is wrong with the resources under root, one text a fault ("Images/bt_spin.png is missing");
// empty when nothing is. fallbackFontFiles are the places tried after root's Fonts/DejaVuSans-Bold.ttf.
std::vector<std::string> ResourceFaults(const std::filesystem::path& root,
                                        const std::vector<std::filesystem::path>& fallbackFontFiles);
