#include "platform/picture_codec.hpp"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

namespace platform {
namespace {

// Text and colour-profile chunks are inflated into memory by libpng; a small file must not make a
// large buffer that way.
constexpr png_alloc_size_t PNG_CHUNK_MEMORY_LIMIT = 1024 * 1024;
// A progressive JPEG decodes every scan over the whole picture (CheckPicture counts them first).
constexpr int JPEG_SCAN_LIMIT = 100;
constexpr long JPEG_WORK_MEMORY_LIMIT = 256L * 1024 * 1024;

// ---- JPEG through libjpeg, whose own header read gives the size of the frame it will decode.

struct JpegErrors {
    // Must stay the first member: libjpeg knows only a pointer to the manager, and the handlers
    // cast it back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which ends the process. The text is formatted before the
// jump, while cinfo still describes the error.
[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    cinfo->err->format_message(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings about damaged data are not worth a line each; the picture decodes as well as it can.
void OnJpegMessage(j_common_ptr, int) {}

void OnJpegProgress(j_common_ptr cinfo) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    // Only progressive files are limited: scan 100 is still decoded and scan 101 stops the decode
    // through the same jump as a libjpeg error.
    if (decompress->progressive_mode && decompress->input_scan_number > JPEG_SCAN_LIMIT) {
        std::strcpy(reinterpret_cast<JpegErrors*>(cinfo->err)->message, "too many scans");
        std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
    }
}

// Kept outside the function that calls setjmp, because locals changed there after setjmp have no
// reliable value after the jump. Zeroed members let jpeg_destroy_decompress run even when creation
// failed.
struct JpegDecode {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    jpeg_progress_mgr progress{};
    SDL_Surface* surface = nullptr;
};

// Runs the steps between setjmp and the end; kept free of objects with destructors, since an error
// jumps out of it.
bool RunJpegDecode(JpegDecode& d, std::string_view bytes, int maxSide, bool headerOnly, std::string& why) {
    d.cinfo.err = jpeg_std_error(&d.errors.manager);
    d.errors.manager.error_exit = OnJpegError;
    d.errors.manager.emit_message = OnJpegMessage;
    // Errors in the libjpeg calls below land here. The handlers are set before it because creating
    // the decompressor can itself fail.
    if (setjmp(d.errors.jump)) {
        why = d.errors.message;
        return false;
    }
    jpeg_create_decompress(&d.cinfo);
    // Set after creation, which clears the struct except for a few fields such as err.
    d.progress.progress_monitor = OnJpegProgress;
    d.cinfo.progress = &d.progress;
    d.cinfo.mem->max_memory_to_use = JPEG_WORK_MEMORY_LIMIT;
    jpeg_mem_src(&d.cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d.cinfo, TRUE);
    if (headerOnly) return true;
    if (d.cinfo.image_width > static_cast<unsigned>(maxSide) ||
        d.cinfo.image_height > static_cast<unsigned>(maxSide)) {
        why = "too large";
        return false;
    }
    // Has to be set after the header is read, which picks a default, and before decompression
    // starts, which fixes the output layout.
    d.cinfo.out_color_space = JCS_EXT_BGRA;  // ARGB8888's byte order on a little-endian machine
    jpeg_start_decompress(&d.cinfo);
    d.surface =
        SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(d.cinfo.output_width),
                                       static_cast<int>(d.cinfo.output_height), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!d.surface) {
        why = "out of memory";
        return false;
    }
    // jpeg_read_scanlines advances output_scanline itself. A file cut short still fills the
    // remaining rows, since libjpeg's memory source supplies an end marker and warns instead of
    // failing.
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        JSAMPROW row = static_cast<JSAMPROW>(d.surface->pixels) + d.cinfo.output_scanline * d.surface->pitch;
        jpeg_read_scanlines(&d.cinfo, &row, 1);
    }
    return true;
}

SDL_Surface* DecodeJpeg(std::string_view bytes, int maxSide, std::string& why) {
    JpegDecode d;
    bool ok = RunJpegDecode(d, bytes, maxSide, false, why);
    jpeg_destroy_decompress(&d.cinfo);
    // An error in the middle of the rows leaves a partly filled surface; the exchange frees it and
    // makes the return value null.
    if (!ok && d.surface) SDL_FreeSurface(std::exchange(d.surface, nullptr));
    return d.surface;
}

// ---- PNG through libpng, reading from memory with a reader that fails at the end of the data.

struct PngDecode {
    std::string_view bytes;
    std::size_t at = 0;
    std::string* why = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    SDL_Surface* surface = nullptr;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* d = static_cast<PngDecode*>(png_get_io_ptr(png));
    // at never passes the size, so the subtraction can't wrap. png_error doesn't return, so a
    // short read copies nothing.
    if (count > d->bytes.size() - d->at) png_error(png, "unexpected end of data");
    std::memcpy(out, d->bytes.data() + d->at, count);
    d->at += count;
}

// The message is copied into the caller's string before the jump; libpng requires that this
// handler doesn't return.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    *static_cast<PngDecode*>(png_get_error_ptr(png))->why = message;
    png_longjmp(png, 1);
}

// Without a handler, libpng would print its warnings to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

// Asks libpng for 8-bit B, G, R, A bytes whatever the stored colour type.
void RequestArgb8888(png_structp png, png_infop info) {
    png_byte colourType = png_get_color_type(png, info);
    // Turns palette colours into RGB, widens small grey samples to 8 bits and makes a transparency
    // chunk into alpha; the next call cuts 16-bit samples to 8.
    png_set_expand(png);
    png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // Adds an opaque fourth byte only where the pixel has no alpha yet: RGB red FF 00 00 becomes
    // 00 00 FF FF.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Comes after the requests above, so that the row size libpng reports includes them.
    png_read_update_info(png, info);
}

bool RunPngDecode(PngDecode& d) {
    // OnPngError jumps here. The surface is stored through d, so the caller can still find and
    // free it afterwards.
    if (setjmp(png_jmpbuf(d.png))) return false;
    png_set_read_fn(d.png, &d, ReadPngBytes);
    png_set_chunk_malloc_max(d.png, PNG_CHUNK_MEMORY_LIMIT);
    png_read_info(d.png, d.info);
    RequestArgb8888(d.png, d.info);
    png_uint_32 w = png_get_image_width(d.png, d.info), h = png_get_image_height(d.png, d.info);
    // Guards the row writes below: a picture 10 pixels wide must give 40 bytes a row, or libpng
    // would write a layout the surface doesn't have.
    if (png_get_rowbytes(d.png, d.info) != w * 4) png_error(d.png, "unexpected row layout");
    d.surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(w), static_cast<int>(h), 32,
                                               SDL_PIXELFORMAT_ARGB8888);
    if (!d.surface) png_error(d.png, "out of memory");
    // Asked again for the number of passes: 7 for an interlaced file, otherwise 1. Later passes
    // add pixels to rows already in the surface, so each pass has to reuse the same rows.
    int passes = png_set_interlace_handling(d.png);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < h; ++y)
            png_read_row(d.png, static_cast<png_bytep>(d.surface->pixels) + y * d.surface->pitch, nullptr);
    return true;
}

SDL_Surface* DecodePng(std::string_view bytes, std::string& why) {
    PngDecode d{bytes, 0, &why};
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, OnPngError, OnPngWarning);
    d.info = d.png ? png_create_info_struct(d.png) : nullptr;
    // RunPngDecode needs both structs, as its setjmp buffer lies inside the first; a failed
    // creation skips it.
    bool ok = d.info && RunPngDecode(d);
    png_destroy_read_struct(&d.png, d.info ? &d.info : nullptr, nullptr);
    if (!ok && d.surface) SDL_FreeSurface(std::exchange(d.surface, nullptr));
    // A failed creation may leave no message, so the reason is filled in here.
    if (!ok && why.empty()) why = "out of memory";
    return d.surface;
}

}  // namespace

qv::Result<OwnedSurface> DecodePicture(std::string_view bytes, int maxSide) {
    if (qv::Status fit = CheckPicture(bytes, maxSide); !fit) return qv::Fail(fit.error());
    const PictureFormat format = SniffPictureFormat(bytes);
    std::string why;
    OwnedSurface decoded{format == PictureFormat::Png ? DecodePng(bytes, why)
                                                      : DecodeJpeg(bytes, maxSide, why)};
    if (!decoded) return qv::Fail(why == "too large" ? "picture too large" : "picture not decodable: " + why);
    return decoded;
}

}  // namespace platform
