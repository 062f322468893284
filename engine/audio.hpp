// Audio: AudioSource components over a backend. The mixer backend plays through SDL2_mixer; the
// silent backend plays nothing and records every call, for tests and headless runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/resources.hpp"

namespace engine {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Voices are the backend's handles for one AudioSource.
    virtual int CreateVoice() = 0;
    virtual void ReleaseVoice(int voice) = 0;
    // Starts clip on the voice (replacing what it played), looping or not.
    virtual void Play(int voice, const std::shared_ptr<AudioClip>& clip, float volume, bool loop) = 0;
    // Plays clip once, overlapping whatever else plays.
    virtual void PlayOneShot(int voice, const std::shared_ptr<AudioClip>& clip, float volume) = 0;
    virtual void Stop(int voice) = 0;
    virtual void SetVolume(int voice, float volume) = 0;
    virtual bool IsPlaying(int voice) const = 0;
};

struct AudioEvent {
    enum class Kind { Play, PlayOneShot, Stop };
    Kind kind;
    int voice;
    std::string clip;  // the clip's resource name; empty for Stop or a missing clip
    float volume;
    bool loop;
    double time;       // game time of the call
};

class SilentAudio : public AudioBackend {
public:
    explicit SilentAudio(const double* clock = nullptr) : _clock(clock) {}
    int CreateVoice() override;
    void ReleaseVoice(int voice) override;
    void Play(int voice, const std::shared_ptr<AudioClip>& clip, float volume, bool loop) override;
    void PlayOneShot(int voice, const std::shared_ptr<AudioClip>& clip, float volume) override;
    void Stop(int voice) override;
    void SetVolume(int voice, float volume) override;
    bool IsPlaying(int voice) const override;

    const std::vector<AudioEvent>& events() const { return _events; }
    void ClearEvents() { _events.clear(); }
    void SetClock(const double* clock) { _clock = clock; }

private:
    const double* _clock;
    std::vector<AudioEvent> _events;
    std::vector<bool> _playing;
    std::vector<double> _endTime;  // when a one-time play ends by itself; < 0 while looping
};

// Opens SDL2_mixer; Create returns nullptr when no audio device is available.
std::unique_ptr<AudioBackend> CreateMixerAudio();

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = true;  // plays clip when the component starts, as engines do by default

    void Play();
    void PlayDelayed(float seconds);  // replaces any pending or playing clip of this source
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);
    void Stop();
    bool isPlaying() const;

    void Awake() override;
    void Start() override;
    void Update(float dt) override;
    void OnDestroy() override;

private:
    int _voice = -1;
    double _pendingAt = -1.0;  // game time of a delayed Play, or < 0
};

}  // namespace engine
