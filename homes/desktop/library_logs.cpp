#include <SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/log.hpp"
#include "platform/library_logs.hpp"

namespace platform {
namespace {

std::string Formatted(const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line = text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

void SdlLine(void*, int, SDL_LogPriority, const char* message) {
    engine::LogVerbose(std::string("SDL: ") + message);
}

// libasound's error handler.
void AlsaLine(const char* file, int line, const char* function, int, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = Formatted(format, args);
    va_end(args);
    engine::LogVerbose("ALSA: " + text + " (" + file + ":" + std::to_string(line) + ", " + function + ")");
}

// libwayland-client's log handler (it says so when there is no Wayland session to join).
void WaylandLine(const char* format, va_list args) {
    engine::LogVerbose("Wayland: " + Formatted(format, args));
}

// Sets a library's message handler through the library itself, loaded here (and never unloaded, so
// the handler stays set when SDL loads the same library later): the game does not link either.
template <typename Setter, typename Handler>
void SetHandler(const char* library, const char* setter, Handler handler) {
    void* loaded = dlopen(library, RTLD_LAZY | RTLD_LOCAL);
    if (!loaded) return;
    if (auto* set = reinterpret_cast<Setter>(dlsym(loaded, setter))) set(handler);
}

}  // namespace

void RouteLibraryLogs() {
    SDL_LogSetOutputFunction(SdlLine, nullptr);
    using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    SetHandler<int (*)(AlsaHandler)>("libasound.so.2", "snd_lib_error_set_handler", &AlsaLine);
    using WaylandHandler = void (*)(const char*, va_list);
    SetHandler<void (*)(WaylandHandler)>("libwayland-client.so.0", "wl_log_set_handler_client", &WaylandLine);
}

}  // namespace platform
