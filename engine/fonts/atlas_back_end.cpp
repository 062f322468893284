// The page's font back-end: glyph atlases (Fonts/NAME.glyphs) instead of font files, FreeType and
// HarfBuzz. Each file is read once and shared by all its sizes.
#include <fstream>
#include <iterator>
#include <map>

#include "engine/fonts/atlas_font_face.hpp"

namespace engine {

std::unique_ptr<FontFace> OpenFontFace(const std::string& file, int pixels, std::string& error) {
    static std::map<std::string, std::shared_ptr<const GlyphAtlas>> atlases;
    std::shared_ptr<const GlyphAtlas>& atlas = atlases[file];
    if (!atlas) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::optional<GlyphAtlas> parsed = GlyphAtlas::Parse(bytes);
        if (!parsed || parsed->sizes.empty()) {
            atlases.erase(file);
            error = "no glyph atlas there";
            return nullptr;
        }
        atlas = std::make_shared<const GlyphAtlas>(std::move(*parsed));
    }
    return std::make_unique<AtlasFontFace>(atlas, pixels);
}

const std::vector<std::string>& FontFileEndings() {
    static const std::vector<std::string> endings{".glyphs"};
    return endings;
}

}  // namespace engine
