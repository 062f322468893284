// An audio backend whose device comes later: probing for a sound device can take a tenth of a second,
// which a window's first frame should not wait for. Until Open, voices are handed out and looping sounds
// are remembered (one-time sounds asked for so early are dropped); Open makes the voices on the real
// backend and starts the remembered loops.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio.hpp"

namespace engine {

class LateAudio : public AudioBackend {
  public:
    // Hands the calls from now on to backend; nullptr (no device) keeps the sound off for good.
    void Open(std::unique_ptr<AudioBackend> backend);
    bool opened() const { return _opened; }

    int CreateVoice() override;
    void ReleaseVoice(int voice) override;
    void Play(int voice, const std::shared_ptr<AudioClip>& clip, float volume, bool loop) override;
    void PlayOneShot(int voice, const std::shared_ptr<AudioClip>& clip, float volume) override;
    void Stop(int voice) override;
    void SetVolume(int voice, float volume) override;
    bool IsPlaying(int voice) const override;
    // Passed on, and kept for a device that opens while the game is in the background.
    void SetPaused(bool paused) override;

  private:
    struct Voice {
        bool live = true;
        int inner = -1;                   // the backend's voice once open
        std::shared_ptr<AudioClip> loop;  // a loop asked for before Open
        float volume = 1.0f;
    };
    Voice* Find(int voice);
    const Voice* Find(int voice) const;

    std::unique_ptr<AudioBackend> _backend;
    bool _opened = false;
    bool _paused = false;
    std::vector<Voice> _voices;
};

}  // namespace engine
