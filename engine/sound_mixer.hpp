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
    // The limiter sees this far ahead (the output is that much late), so it turns the gain down
    // smoothly before a peak instead of in one step at it.
    static constexpr float LOOKAHEAD_SECONDS = 0.0015f;

    // Interleaved samples in the mixer's own channel layout and rate.
    struct Pcm {
        const std::int16_t* samples = nullptr;
        std::size_t count = 0;
    };

    SoundMixer(int channels, int rate, int voices, int oneShots, float lookaheadSeconds = LOOKAHEAD_SECONDS);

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
    // Frames between a sample's mixing and its output.
    int latencyFrames() const { return _lookahead; }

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
    float NextGain(float allowed);

    int _channels;
    int _voices;
    int _lookahead;
    float _releaseStep;
    float _limiterGain = 1.0f;
    float _envelope = 1.0f;  // allowed gain of the newest frame, with the release applied
    std::vector<Slot> _slots;
    std::vector<float> _sum;
    // Rings over the lookahead: the frames not yet let out, the envelope of the frames ahead, and the
    // window minima whose mean is the gain.
    std::vector<float> _delay;
    std::vector<float> _ahead;
    std::vector<float> _minima;
    std::size_t _at = 0;
    double _minimaSum = 0.0;
};

}  // namespace engine
