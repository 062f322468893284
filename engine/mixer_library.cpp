/*
 * Gives the engine a table of SDL2_mixer function pointers. On the desktop the table is filled by
 * name from a dynamically loaded library: Load and IfLoaded share one cached copy, guarded by a
 * mutex, while Open binds whatever file it is given and leaves the cache alone. Under Emscripten
 * the three return the linked-in functions and cannot fail.
 */
#include "engine/mixer_library.hpp"

#include <mutex>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

namespace engine {
namespace {

#ifdef __EMSCRIPTEN__

// Filled by position, so the order here has to follow the order of the struct's fields.
const MixerLibrary LINKED{&Mix_OpenAudio,   &Mix_CloseAudio, &Mix_QuerySpec, &Mix_HookMusic,
                          &Mix_HaltChannel, &Mix_LoadWAV_RW, &Mix_FreeChunk};

#else

template <typename Function>
bool Bind(void* handle, const char* name, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function) missing = name;
    return function != nullptr;
}

// Every call from one handle (kept open for the process's life), or nothing.
std::optional<MixerLibrary> BindAll(void* handle, const char* file, std::string& error) {
    MixerLibrary mixer{};
    std::string missing;
    // The chain stops at the first name that is not found, so `missing` holds that name for the
    // message.
    const bool bound = Bind(handle, "Mix_OpenAudio", mixer.OpenAudio, missing) &&
                       Bind(handle, "Mix_CloseAudio", mixer.CloseAudio, missing) &&
                       Bind(handle, "Mix_QuerySpec", mixer.QuerySpec, missing) &&
                       Bind(handle, "Mix_HookMusic", mixer.HookMusic, missing) &&
                       Bind(handle, "Mix_HaltChannel", mixer.HaltChannel, missing) &&
                       Bind(handle, "Mix_LoadWAV_RW", mixer.LoadWAV_RW, missing) &&
                       Bind(handle, "Mix_FreeChunk", mixer.FreeChunk, missing);
    if (!bound) {
        error = std::string(file) + " has no " + missing;
        return std::nullopt;
    }
    return mixer;
}

std::mutex lock;
std::optional<MixerLibrary> loaded;  // once bound, for good

#endif

}  // namespace

std::optional<MixerLibrary> MixerLibrary::Open(const char* file, std::string& error) {
#ifdef __EMSCRIPTEN__
    (void)file;
    (void)error;
    return LINKED;
#else
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror may return null, and building a std::string from null is undefined, hence the
        // test below.
        const char* reason = dlerror();
        error = std::string("cannot load ") + file + (reason ? std::string(": ") + reason : std::string());
        return std::nullopt;
    }
    return BindAll(handle, file, error);
#endif
}

const MixerLibrary* MixerLibrary::Load(std::string& error) {
#ifdef __EMSCRIPTEN__
    (void)error;
    return &LINKED;
#else
    std::lock_guard hold(lock);
    // A failure leaves the cache empty, so the next call tries again; after a success the library
    // is not opened again and `error` is left untouched.
    if (!loaded) loaded = Open(QV_MIXER_LIBRARY, error);
    return loaded ? &*loaded : nullptr;
#endif
}

const MixerLibrary* MixerLibrary::IfLoaded() {
#ifdef __EMSCRIPTEN__
    return &LINKED;
#else
    std::lock_guard hold(lock);
    if (loaded) return &*loaded;
    // RTLD_NOLOAD yields a handle only when the library is already resident, so this never brings
    // it in.
    void* handle = dlopen(QV_MIXER_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!handle) return nullptr;
    std::string error;
    loaded = BindAll(handle, QV_MIXER_LIBRARY, error);
    return loaded ? &*loaded : nullptr;
#endif
}

}  // namespace engine
