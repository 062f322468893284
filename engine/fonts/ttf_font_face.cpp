/*
 * Wraps one SDL_ttf font in a FontFace: a successful Open leaves one TTF_Init outstanding, which
 * the destructor gives back, and the remaining methods forward to the open font.
 */
#include "engine/fonts/ttf_font_face.hpp"

#include <SDL_ttf.h>

namespace engine {

std::unique_ptr<TtfFontFace> TtfFontFace::Open(const std::string& file, int pixels, std::string& error) {
    // Every face holds a reference on SDL_ttf, so the library outlives the last face closed.
    if (TTF_Init() != 0) {
        error = std::string("TTF_Init: ") + TTF_GetError();
        return nullptr;
    }
    TTF_Font* font = TTF_OpenFont(file.c_str(), pixels);
    if (!font) {
        error = TTF_GetError();
        // No face exists to do it later, so the reference just taken is given back here, after the
        // message is copied.
        TTF_Quit();
        return nullptr;
    }
    return std::unique_ptr<TtfFontFace>(new TtfFontFace(font));
}

TtfFontFace::~TtfFontFace() {
    // The font closes first, since the TTF_Quit after it may be the one that shuts the library
    // down.
    TTF_CloseFont(_font);
    TTF_Quit();
}

int TtfFontFace::Ascent() const {
    return TTF_FontAscent(_font);
}

int TtfFontFace::LineSkip() const {
    return TTF_FontLineSkip(_font);
}

bool TtfFontFace::Provides(char32_t codePoint) const {
    return TTF_GlyphIsProvided32(_font, static_cast<Uint32>(codePoint)) != 0;
}

int TtfFontFace::Width(const std::string& utf8) const {
    int w = 0;
    return TTF_SizeUTF8(_font, utf8.c_str(), &w, nullptr) == 0 ? w : 0;
}

SDL_Surface* TtfFontFace::Render(const std::string& utf8, SDL_Color color) const {
    return TTF_RenderUTF8_Blended(_font, utf8.c_str(), color);
}

}  // namespace engine
