#include "engine/mixer_library.hpp"

#include <mutex>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

namespace engine {
namespace {

#ifdef __EMSCRIPTEN__

const MixerLibrary LINKED{&Mix_OpenAudio,   &Mix_CloseAudio, &Mix_QuerySpec, &Mix_HookMusic,
                          &Mix_HaltChannel, &Mix_LoadWAV_RW, &Mix_FreeChunk};

#else

constexpr const char* LIBRARY = QV_MIXER_LIBRARY;

template <typename Function>
bool Bind(void* handle, const char* name, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function) missing = name;
    return function != nullptr;
}

// Every call from one handle, or none.
bool BindAll(void* handle, MixerLibrary& mixer, std::string& error) {
    std::string missing;
    const bool bound = Bind(handle, "Mix_OpenAudio", mixer.OpenAudio, missing) &&
                       Bind(handle, "Mix_CloseAudio", mixer.CloseAudio, missing) &&
                       Bind(handle, "Mix_QuerySpec", mixer.QuerySpec, missing) &&
                       Bind(handle, "Mix_HookMusic", mixer.HookMusic, missing) &&
                       Bind(handle, "Mix_HaltChannel", mixer.HaltChannel, missing) &&
                       Bind(handle, "Mix_LoadWAV_RW", mixer.LoadWAV_RW, missing) &&
                       Bind(handle, "Mix_FreeChunk", mixer.FreeChunk, missing);
    if (!bound) error = std::string(LIBRARY) + " has no " + missing;
    return bound;
}

std::mutex lock;
MixerLibrary bound{};
bool loaded = false;

// The library bound from `handle` (kept open for the process's life), or nullptr.
const MixerLibrary* BindFrom(void* handle, std::string& error) {
    if (!BindAll(handle, bound, error)) return nullptr;
    loaded = true;
    return &bound;
}

#endif

}  // namespace

const MixerLibrary* MixerLibrary::Load(std::string& error) {
#ifdef __EMSCRIPTEN__
    (void)error;
    return &LINKED;
#else
    std::lock_guard hold(lock);
    if (loaded) return &bound;
    void* handle = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        error = std::string("cannot load ") + LIBRARY + (reason ? std::string(": ") + reason : std::string());
        return nullptr;
    }
    return BindFrom(handle, error);
#endif
}

const MixerLibrary* MixerLibrary::IfLoaded() {
#ifdef __EMSCRIPTEN__
    return &LINKED;
#else
    std::lock_guard hold(lock);
    if (loaded) return &bound;
    void* handle = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!handle) return nullptr;
    std::string error;
    return BindFrom(handle, error);
#endif
}

}  // namespace engine
