// Audio: AudioSource components over a backend. The mixer backend plays through SDL2_mixer; the
// silent backend plays nothing and keeps a bounded record of its calls, for tests and headless runs.
#pragma once

#include <cstddef>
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
    // In the background nothing sounds, and every voice resumes where it stood when the game comes back.
    virtual void SetPaused(bool) {}
};

struct AudioEvent {
    enum class Kind { Play, PlayOneShot, Stop };
    Kind kind;
    int voice;
    std::string clip;  // the clip's resource name; empty for Stop or a missing clip
    float volume;
    bool loop;
    double time;  // game time of the call
};

// Plays nothing. Keeps the most recent calls in a ring and a count of every kind since it was made, so
// a headless run of any length holds the same memory; voices of destroyed sources are reused.
class SilentAudio : public AudioBackend {
  public:
    static constexpr std::size_t DEFAULT_CAPACITY = 1024;

    explicit SilentAudio(const double* clock = nullptr, std::size_t capacity = DEFAULT_CAPACITY);
    int CreateVoice() override;
    void ReleaseVoice(int voice) override;
    void Play(int voice, const std::shared_ptr<AudioClip>& clip, float volume, bool loop) override;
    void PlayOneShot(int voice, const std::shared_ptr<AudioClip>& clip, float volume) override;
    void Stop(int voice) override;
    void SetVolume(int voice, float volume) override;
    bool IsPlaying(int voice) const override;

    // Calls recorded since the backend was made; a mark for events(since).
    std::size_t recorded() const { return _recorded; }
    // The kept calls numbered `since` or later, oldest first (at most the ring's capacity).
    std::vector<AudioEvent> events(std::size_t since = 0) const;
    std::size_t count(AudioEvent::Kind kind) const { return _counts[static_cast<int>(kind)]; }
    std::size_t capacity() const { return _ring.size(); }
    std::size_t voiceCount() const { return _playing.size(); }
    // Forgets the kept calls; the counts stay.
    void ClearEvents() { _keptFrom = _recorded; }
    void SetClock(const double* clock) { _clock = clock; }
    void SetPaused(bool paused) override { _paused = paused; }
    bool paused() const { return _paused; }

  private:
    void Record(AudioEvent::Kind kind, int voice, const std::shared_ptr<AudioClip>& clip, float volume,
                bool loop);
    double Now() const { return _clock ? *_clock : 0.0; }
    bool Known(int voice) const { return voice >= 0 && voice < static_cast<int>(_playing.size()); }

    const double* _clock;
    std::vector<AudioEvent> _ring;
    std::size_t _recorded = 0;
    std::size_t _keptFrom = 0;
    std::size_t _counts[3] = {0, 0, 0};
    std::vector<bool> _playing;
    std::vector<bool> _inUse;
    std::vector<double> _endTime;  // when a one-time play ends by itself; < 0 while looping
    bool _paused = false;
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
