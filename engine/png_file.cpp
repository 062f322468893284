/*
 * Hands a surface's own rows to libpng and turns a failure into words, which the public function
 * wraps in a Status. libpng reports errors by jumping back to the setjmp point, so the file handle
 * and the row table are built before it and freed by the ordinary return.
 */
#include "engine/png_file.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/png_errors.hpp"

namespace engine {

namespace {

bool WritePng(SDL_Surface* surface, const std::string& path, std::string& error) {
    if (!surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        error = "not an ARGB8888 surface";
        return false;
    }
    std::unique_ptr<std::FILE, png_errors::FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = "cannot open the file";
        return false;
    }
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, png_errors::OnError, png_errors::OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // png may be null here too, which libpng's destroy call accepts; the words set below
        // replace whatever libpng left in error.
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    // Rows are found by pitch, since SDL may pad a row beyond width x 4 bytes.
    std::vector<png_bytep> rows(static_cast<std::size_t>(surface->h));
    for (int y = 0; y < surface->h; ++y)
        rows[static_cast<std::size_t>(y)] = static_cast<png_bytep>(surface->pixels) + y * surface->pitch;
    // A libpng error lands here with error already filled by OnError; returning normally then
    // closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    // Level 1 with the "sub" filter: most of the size of the best settings at a fraction of the time.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(surface->w), static_cast<png_uint_32>(surface->h), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // ARGB8888 words are B, G, R, A bytes in memory on a little-endian machine.
    if (SDL_BYTEORDER == SDL_LIL_ENDIAN)
        png_set_bgr(png);
    else
        png_set_swap_alpha(png);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Flushing brings out write errors still waiting in the stdio buffer, a full disk for example,
    // because FileCloser drops fclose's result.
    if (std::fflush(file.get()) != 0) {
        error = "cannot write the file";
        return false;
    }
    return true;
}

}  // namespace

qv::Status WritePngFile(SDL_Surface* surface, const std::string& path) {
    std::string error;
    if (WritePng(surface, path, error)) return {};
    return qv::Fail(error);
}

}  // namespace engine
