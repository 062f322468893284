// Writes a font's glyph atlas, the page's stand-in for the font file:
//   qv-glyph-atlas FONT OUT CHARACTERS LARGEST_SIZE BITMAP_SIZE...
// CHARACTERS as "U+0020-007E,U+00A0-017F"; metrics for every pixel size up to LARGEST_SIZE, bitmaps
// at the BITMAP_SIZEs.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "glyph_atlas_maker.hpp"

int main(int argc, char** argv) {
    if (argc < 6) {
        std::cerr << "usage: qv-glyph-atlas FONT OUT CHARACTERS LARGEST_SIZE BITMAP_SIZE...\n";
        return 2;
    }
    try {
        qv_tools::AtlasRequest request;
        request.fontFile = argv[1];
        request.characters = qv_tools::ParseCharacterRanges(argv[3]);
        request.largestSize = std::stoi(argv[4]);
        for (int i = 5; i < argc; ++i) request.bitmapSizes.push_back(std::stoi(argv[i]));
        std::vector<std::string> warnings;
        const engine::GlyphAtlas atlas = qv_tools::GlyphAtlasMaker::Make(request, warnings);
        for (const std::string& w : warnings) std::cerr << "qv-glyph-atlas: " << argv[1] << ": " << w << "\n";
        const std::string bytes = atlas.Serialise();
        const std::string temporary = std::string(argv[2]) + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out) throw std::runtime_error(temporary + ": not written");
        }
        if (std::rename(temporary.c_str(), argv[2]) != 0)
            throw std::runtime_error(std::string(argv[2]) + ": not written");
    } catch (const std::exception& e) {
        std::cerr << "qv-glyph-atlas: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
