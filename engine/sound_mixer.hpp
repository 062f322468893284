// A software mixer for 16-bit PCM: voices (one per audio source, replaced by each play), one-shots that
// overlap whatever plays, a gain per voice, and a peak limiter on the sum, so that however many clips
// overlap no sample reaches full scale. It knows no device: the mixer backend feeds the device from
// it on the audio thread (under its own lock), and tests mix into a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class SoundMixer {
  public:
    // Loudest sample the limiter lets out: -1 dBFS.
    static constexpr float CEILING = 0.891f;
    static constexpr float RELEASE_SECONDS = 0.06f;

    // Interleaved samples in the mixer's own channel layout and rate.
    struct Pcm {
        const std::int16_t* samples = nullptr;
        std::size_t count = 0;
    };

    SoundMixer(int channels, int rate, int voices, int oneShots);

    // Voices 0..voices-1 belong to their sources; Play replaces what the voice played.
    void Play(int voice, Pcm pcm, float gain, bool loop);
    // Plays on a free one-shot slot; returns it, or -1 when all are busy.
    int PlayOneShot(Pcm pcm, float gain);
    void Stop(int slot);
    void SetGain(int voice, float gain);
    bool IsPlaying(int slot) const;
    // Slots whose one-time play ran out since the last call (their data may be let go).
    std::vector<int> TakeFinished();

    // Writes `count` interleaved samples (a whole number of frames).
    void Mix(std::int16_t* out, std::size_t count);

    int channels() const { return _channels; }
    int voiceCount() const { return _voices; }
    int slotCount() const { return static_cast<int>(_slots.size()); }
    float limiterGain() const { return _limiterGain; }

  private:
    struct Slot {
        Pcm pcm;
        std::size_t position = 0;
        float gain = 0.0f;
        bool loop = false;
        bool playing = false;
        bool finished = false;  // ran out on its own; reported once by TakeFinished
    };
    bool Valid(int slot) const { return slot >= 0 && slot < static_cast<int>(_slots.size()); }
    void Accumulate(Slot& slot, std::size_t count);
    void Limit(std::int16_t* out, std::size_t count);

    int _channels;
    int _voices;
    float _releaseStep;
    float _limiterGain = 1.0f;
    std::vector<Slot> _slots;
    std::vector<float> _sum;
};

}  // namespace engine
