// SDL2_mixer's calls the engine makes. On the desktop the library (and the many decoders it pulls in)
// is loaded when the sound device first opens, after the first frame, rather than mapped and bound
// before the window shows anything; the page links it in.
#pragma once

#include <SDL_mixer.h>

#include <optional>
#include <string>

namespace engine {

struct MixerLibrary {
    decltype(&Mix_OpenAudio) OpenAudio;
    decltype(&Mix_CloseAudio) CloseAudio;
    decltype(&Mix_QuerySpec) QuerySpec;
    decltype(&Mix_HookMusic) HookMusic;
    decltype(&Mix_HaltChannel) HaltChannel;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW;
    decltype(&Mix_FreeChunk) FreeChunk;

    // Loads the build's mixer once; nullptr, with the reason in `error`, when it is missing or lacks a
    // call.
    static const MixerLibrary* Load(std::string& error);
    // The calls of the library `file` (the page's own, linked in, whatever it is given); nothing,
    // with the reason, as for Load.
    static std::optional<MixerLibrary> Open(const char* file, std::string& error);
    // The library's calls when it is in the process already (loaded here or linked by whoever runs
    // the engine), without loading it: no device can be open without it.
    static const MixerLibrary* IfLoaded();
};

}  // namespace engine
