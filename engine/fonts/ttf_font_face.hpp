// A font drawn by SDL2_ttf (FreeType outlines, HarfBuzz shaping): the desktop's, headless and node's.
#pragma once

#include <memory>
#include <string>

#include "engine/font_face.hpp"

struct _TTF_Font;

namespace engine {

class TtfFontFace : public FontFace {
  public:
    // nullptr with the reason in error when the file does not open at that size.
    static std::unique_ptr<TtfFontFace> Open(const std::string& file, int pixels, std::string& error);
    ~TtfFontFace() override;
    TtfFontFace(const TtfFontFace&) = delete;
    TtfFontFace& operator=(const TtfFontFace&) = delete;

    int Ascent() const override;
    int LineSkip() const override;
    bool Provides(char32_t codePoint) const override;
    int Width(const std::string& utf8) const override;
    SDL_Surface* Render(const std::string& utf8, SDL_Color color) const override;

  private:
    explicit TtfFontFace(_TTF_Font* font) : _font(font) {}
    _TTF_Font* _font;
};

}  // namespace engine
