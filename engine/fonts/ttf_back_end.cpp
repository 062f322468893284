// The font back-end of the programs that link SDL2_ttf.
#include "engine/fonts/ttf_font_face.hpp"

namespace engine {

std::unique_ptr<FontFace> OpenFontFace(const std::string& file, int pixels, std::string& error) {
    return TtfFontFace::Open(file, pixels, error);
}

const std::vector<std::string>& FontFileEndings() {
    static const std::vector<std::string> endings{".ttf", ".otf"};
    return endings;
}

}  // namespace engine
