#include "platform/picture_codec.hpp"

#include <SDL_image.h>

#include <cstdint>
#include <mutex>

namespace platform {
namespace {

std::uint32_t BigEndian(std::string_view b, std::size_t at, int count) {
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

bool ReadPngSize(std::string_view b, int& width, int& height) {
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4).
    if (b.size() < 24 || b.substr(12, 4) != "IHDR") return false;
    std::uint32_t w = BigEndian(b, 16, 4), h = BigEndian(b, 20, 4);
    if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool IsStartOfFrame(unsigned char marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool ReadJpegSize(std::string_view b, int& width, int& height) {
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (static_cast<unsigned char>(b[at]) != 0xFF) return false;
        auto marker = static_cast<unsigned char>(b[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        std::uint32_t length = BigEndian(b, at + 2, 2);
        if (length < 2) return false;
        if (IsStartOfFrame(marker)) {
            if (at + 9 > b.size()) return false;
            height = static_cast<int>(BigEndian(b, at + 5, 2));
            width = static_cast<int>(BigEndian(b, at + 7, 2));
            return width > 0 && height > 0;
        }
        at += 2 + length;
    }
    return false;
}

void InitImageOnce() {
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

// An SDL_RWops that appends to a string, so the encoders can write to memory.
struct StringSink {
    std::string* out;
    std::size_t position = 0;
};

Sint64 SinkSize(SDL_RWops* rw) {
    return static_cast<Sint64>(static_cast<StringSink*>(rw->hidden.unknown.data1)->out->size());
}

Sint64 SinkSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* sink = static_cast<StringSink*>(rw->hidden.unknown.data1);
    Sint64 base = whence == RW_SEEK_SET   ? 0
                  : whence == RW_SEEK_CUR ? static_cast<Sint64>(sink->position)
                                          : static_cast<Sint64>(sink->out->size());
    Sint64 target = base + offset;
    if (target < 0) return -1;
    sink->position = static_cast<std::size_t>(target);
    return target;
}

size_t SinkRead(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}

size_t SinkWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* sink = static_cast<StringSink*>(rw->hidden.unknown.data1);
    std::size_t bytes = size * count;
    if (sink->out->size() < sink->position + bytes) sink->out->resize(sink->position + bytes);
    sink->out->replace(sink->position, bytes, static_cast<const char*>(data), bytes);
    sink->position += bytes;
    return count;
}

int SinkClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

template <typename Save>
std::string Encode(SDL_Surface* surface, Save save) {
    if (!surface) return {};
    InitImageOnce();
    std::string out;
    StringSink sink{&out};
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return {};
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &sink;
    rw->size = SinkSize;
    rw->seek = SinkSeek;
    rw->read = SinkRead;
    rw->write = SinkWrite;
    rw->close = SinkClose;
    if (save(surface, rw) != 0) return {};
    return out;
}

}  // namespace

PictureFormat SniffPictureFormat(std::string_view b) {
    if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8))
        return PictureFormat::Png;
    if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") return PictureFormat::Jpeg;
    return PictureFormat::Unknown;
}

bool ReadPictureSize(std::string_view bytes, int& width, int& height) {
    switch (SniffPictureFormat(bytes)) {
        case PictureFormat::Png:
            return ReadPngSize(bytes, width, height);
        case PictureFormat::Jpeg:
            return ReadJpegSize(bytes, width, height);
        case PictureFormat::Unknown:
            break;
    }
    return false;
}

SDL_Surface* DecodePicture(std::string_view bytes, int maxSide, std::string* error) {
    auto fail = [error](std::string why) -> SDL_Surface* {
        if (error) *error = std::move(why);
        return nullptr;
    };
    PictureFormat format = SniffPictureFormat(bytes);
    if (format == PictureFormat::Unknown) return fail("not a PNG or JPEG picture");
    int w = 0, h = 0;
    if (!ReadPictureSize(bytes, w, h)) return fail("picture header unreadable");
    if (w > maxSide || h > maxSide) return fail("picture too large");

    InitImageOnce();
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return fail(SDL_GetError());
    SDL_Surface* decoded = format == PictureFormat::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    SDL_RWclose(rw);
    if (!decoded) return fail(std::string("picture not decodable: ") + IMG_GetError());
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(decoded);
    if (!argb) return fail(SDL_GetError());
    return argb;
}

std::string EncodePng(SDL_Surface* surface) {
    return Encode(surface, [](SDL_Surface* s, SDL_RWops* rw) { return IMG_SavePNG_RW(s, rw, 1); });
}

std::string EncodeJpeg(SDL_Surface* surface) {
    return Encode(surface, [](SDL_Surface* s, SDL_RWops* rw) { return IMG_SaveJPG_RW(s, rw, 1, 75); });
}

}  // namespace platform
