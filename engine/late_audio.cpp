/*
 * Stands in for a sound backend until Open supplies the real one. The voice numbers handed out are
 * indexes into _voices, so they stay valid across Open, while inner holds the backend's own
 * number. Before Open, a looping Play only leaves its clip and volume in the entry, and Open
 * replays them.
 */
#include "engine/late_audio.hpp"

namespace engine {

void LateAudio::Open(std::unique_ptr<AudioBackend> backend) {
    // The first call decides for good, even one with nullptr.
    if (_opened) return;
    _opened = true;
    _backend = std::move(backend);
    // Pausing comes before the loops start, so the backend already knows its state when Play
    // reaches it.
    if (_backend && _paused) _backend->SetPaused(true);
    for (Voice& v : _voices) {
        if (!v.live) continue;
        if (_backend) {
            v.inner = _backend->CreateVoice();
            if (v.loop) _backend->Play(v.inner, v.loop, v.volume, true);
        }
        v.loop.reset();
    }
}

void LateAudio::SetPaused(bool paused) {
    _paused = paused;
    if (_backend) _backend->SetPaused(paused);
}

LateAudio::Voice* LateAudio::Find(int voice) {
    if (voice < 0 || voice >= static_cast<int>(_voices.size()) || !_voices[voice].live) return nullptr;
    return &_voices[voice];
}

const LateAudio::Voice* LateAudio::Find(int voice) const {
    return const_cast<LateAudio*>(this)->Find(voice);
}

int LateAudio::CreateVoice() {
    Voice v;
    if (_backend) v.inner = _backend->CreateVoice();
    _voices.push_back(std::move(v));
    return static_cast<int>(_voices.size()) - 1;
}

// The entry stays in the list, marked dead, and is not handed out again, so a stale number cannot
// reach a newer voice.
void LateAudio::ReleaseVoice(int voice) {
    Voice* v = Find(voice);
    if (!v) return;
    if (_backend) _backend->ReleaseVoice(v->inner);
    *v = Voice{};
    v->live = false;
}

void LateAudio::Play(int voice, const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
    Voice* v = Find(voice);
    if (!v) return;
    if (_backend) {
        _backend->Play(v->inner, clip, volume, loop);
    } else if (!_opened) {
        // A one-time sound is not kept, but it still clears a loop remembered earlier.
        v->loop = loop ? clip : nullptr;
        v->volume = volume;
    }
}

void LateAudio::PlayOneShot(int voice, const std::shared_ptr<AudioClip>& clip, float volume) {
    if (const Voice* v = Find(voice); v && _backend) _backend->PlayOneShot(v->inner, clip, volume);
}

void LateAudio::Stop(int voice) {
    Voice* v = Find(voice);
    if (!v) return;
    v->loop.reset();
    if (_backend) _backend->Stop(v->inner);
}

void LateAudio::SetVolume(int voice, float volume) {
    Voice* v = Find(voice);
    if (!v) return;
    v->volume = volume;
    if (_backend) _backend->SetVolume(v->inner, volume);
}

bool LateAudio::IsPlaying(int voice) const {
    const Voice* v = Find(voice);
    if (!v) return false;
    return _backend ? _backend->IsPlaying(v->inner) : v->loop != nullptr;
}

}  // namespace engine
