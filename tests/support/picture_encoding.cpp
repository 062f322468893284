/*
 * Encodes SDL surfaces as PNG or JPEG bytes in a std::string. Each public function passes Encode a
 * lambda that picks the SDL_image saver, and Encode gives that saver a custom SDL_RWops whose
 * callbacks reach their StringSink through hidden.unknown.data1. The sink lives on Encode's stack,
 * so the stream must not outlive the call; the savers close it themselves because their freedst
 * argument is 1.
 */
#include "support/picture_encoding.hpp"

#include <SDL_image.h>

#include <mutex>

namespace {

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
    // Growing first lets replace overwrite in place: with 10 bytes held, position 8 and 4 bytes to
    // write, the string grows to 12 and bytes 8 to 11 are replaced. A gap left by seeking past the
    // end is filled with zeros.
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
    // A failed save may already have written part of a picture, so out is dropped.
    if (save(surface, rw) != 0) return {};
    return out;
}

}  // namespace

std::string EncodePng(SDL_Surface* surface) {
    return Encode(surface, [](SDL_Surface* s, SDL_RWops* rw) { return IMG_SavePNG_RW(s, rw, 1); });
}

std::string EncodeJpeg(SDL_Surface* surface) {
    return Encode(surface, [](SDL_Surface* s, SDL_RWops* rw) { return IMG_SaveJPG_RW(s, rw, 1, 75); });
}

