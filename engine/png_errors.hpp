// What libpng's readers and writers here share: its errors kept as words and jumped out of, its
// warnings dropped, and a file closed whatever happens.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>

namespace engine::png_errors {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng's error callback: the message goes to the std::string given as the error pointer.
inline void OnError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = message;
    std::longjmp(png_jmpbuf(png), 1);
}

inline void OnWarning(png_structp, png_const_charp) {}

}  // namespace engine::png_errors
