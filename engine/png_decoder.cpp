#include "engine/png_decoder.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "engine/png_errors.hpp"

namespace engine {

namespace {

// libpng's reading and the surface it fills; freed together whatever happens.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    SDL_Surface* surface = nullptr;
    std::vector<png_bytep> rows;  // here rather than on the stack libpng's errors jump over
    ~PngRead() {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (surface) SDL_FreeSurface(surface);
    }
};

// Asks libpng for ARGB8888 words (B, G, R, A bytes on a little-endian machine) whatever is stored.
void RequestArgb8888(png_structp png, png_infop info) {
    const png_byte colourType = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (SDL_BYTEORDER == SDL_LIL_ENDIAN) {
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    } else {
        png_set_swap_alpha(png);
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Fills read.surface from the file; false (the reason in the error pointer) on a fault.
bool RunRead(PngRead& read, std::FILE* file) {
    if (setjmp(png_jmpbuf(read.png))) return false;
    png_init_io(read.png, file);
#ifdef PNG_IGNORE_ADLER32
    // Every compressed byte is already checked by its chunk's CRC, which stays on: the stream's own
    // checksum would only check them twice, for a tenth of the decoding time.
    png_set_option(read.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(read.png, read.info);
    RequestArgb8888(read.png, read.info);
    const png_uint_32 w = png_get_image_width(read.png, read.info),
                      h = png_get_image_height(read.png, read.info);
    if (w == 0 || h == 0 || w > 16384 || h > 16384) png_error(read.png, "the picture's size is out of range");
    if (png_get_rowbytes(read.png, read.info) != w * 4) png_error(read.png, "unexpected row layout");
    read.surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(w), static_cast<int>(h), 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
    if (!read.surface) png_error(read.png, "out of memory");
    read.rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        read.rows[y] =
            static_cast<png_bytep>(read.surface->pixels) + static_cast<std::size_t>(y) * read.surface->pitch;
    png_read_image(read.png, read.rows.data());
    return true;
}

}  // namespace

SDL_Surface* DecodePngFile(const std::string& file, std::string& error) {
    std::unique_ptr<std::FILE, png_errors::FileCloser> in(std::fopen(file.c_str(), "rb"));
    if (!in) {
        error = "cannot open " + file;
        return nullptr;
    }
    PngRead read;
    read.png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, png_errors::OnError, png_errors::OnWarning);
    read.info = read.png ? png_create_info_struct(read.png) : nullptr;
    if (!read.info) {
        error = "out of memory";
        return nullptr;
    }
    if (!RunRead(read, in.get())) {
        if (error.empty()) error = "not a PNG picture";
        return nullptr;
    }
    return std::exchange(read.surface, nullptr);
}

}  // namespace engine
