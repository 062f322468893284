// Pictures as plain pixels ("NAME.pix"), the page's form of the game's pictures: the browser already
// compresses what it downloads, so the page needs no PNG decoder of its own. A file is
//   "QVPIX1\r\n", width and height (32-bit little-endian), the palette's length (16-bit, 0 to 256,
//   0 for none) and 2 bytes of zero, the palette (R G B A a colour), then the pixels row by row:
//   one palette index each, or R G B A each when there is no palette.
// Colours are straight (not premultiplied) alpha, as a PNG's are.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

namespace engine {

// Width and height from the header; false when it is not a pixel file's header.
bool ReadPixelFileSize(std::string_view header, int& width, int& height);

// The picture as a new ARGB8888 surface (the caller frees it), or nullptr with the reason: a damaged
// header, a length that does not match it, or an index past the palette.
SDL_Surface* DecodePixelFile(std::string_view bytes, std::string& error);

}  // namespace engine
