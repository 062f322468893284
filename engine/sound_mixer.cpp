#include "engine/sound_mixer.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

SoundMixer::SoundMixer(int channels, int rate, int voices, int oneShots)
    : _channels(std::max(1, channels)),
      _voices(std::max(0, voices)),
      _releaseStep(1.0f - std::exp(-1.0f / (RELEASE_SECONDS * static_cast<float>(std::max(1, rate))))),
      _slots(static_cast<std::size_t>(_voices + std::max(0, oneShots))) {
    _sum.reserve(16384);  // a device buffer's worth, so the audio thread does not allocate
}

void SoundMixer::Play(int voice, Pcm pcm, float gain, bool loop) {
    if (voice < 0 || voice >= _voices) return;
    Slot& s = _slots[voice];
    s = Slot{};
    if (!pcm.samples || pcm.count == 0) return;
    s = {pcm, 0, std::max(0.0f, gain), loop, true, false};
}

int SoundMixer::PlayOneShot(Pcm pcm, float gain) {
    if (!pcm.samples || pcm.count == 0) return -1;
    for (int i = _voices; i < slotCount(); ++i) {
        Slot& s = _slots[i];
        if (s.playing || s.finished) continue;
        s = {pcm, 0, std::max(0.0f, gain), false, true, false};
        return i;
    }
    return -1;
}

void SoundMixer::Stop(int slot) {
    if (Valid(slot)) _slots[slot].playing = false;
}

void SoundMixer::SetGain(int voice, float gain) {
    if (voice >= 0 && voice < _voices) _slots[voice].gain = std::max(0.0f, gain);
}

bool SoundMixer::IsPlaying(int slot) const {
    return Valid(slot) && _slots[slot].playing;
}

std::vector<int> SoundMixer::TakeFinished() {
    std::vector<int> done;
    for (int i = 0; i < slotCount(); ++i)
        if (_slots[i].finished) {
            _slots[i].finished = false;
            done.push_back(i);
        }
    return done;
}

void SoundMixer::Accumulate(Slot& s, std::size_t count) {
    constexpr float SCALE = 1.0f / 32768.0f;
    const float g = s.gain * SCALE;
    for (std::size_t i = 0; i < count; ++i) {
        if (s.position >= s.pcm.count) {
            if (!s.loop) {
                s.playing = false;
                s.finished = true;
                return;
            }
            s.position = 0;
        }
        _sum[i] += static_cast<float>(s.pcm.samples[s.position++]) * g;
    }
}

// A peak limiter linked across channels: the gain drops at once to what keeps the loudest channel of a
// frame at the ceiling and recovers with the release time, so loud overlaps are held under full scale
// while a single clip with its headroom passes untouched.
void SoundMixer::Limit(std::int16_t* out, std::size_t count) {
    for (std::size_t frame = 0; frame + _channels <= count; frame += _channels) {
        float peak = 0.0f;
        for (int c = 0; c < _channels; ++c) peak = std::max(peak, std::abs(_sum[frame + c]));
        const float allowed = peak > CEILING ? CEILING / peak : 1.0f;
        _limiterGain = std::min(allowed, _limiterGain + (1.0f - _limiterGain) * _releaseStep);
        for (int c = 0; c < _channels; ++c) {
            const float v = std::clamp(_sum[frame + c] * _limiterGain, -CEILING, CEILING);
            out[frame + c] = static_cast<std::int16_t>(std::lround(v * 32767.0f));
        }
    }
}

void SoundMixer::Mix(std::int16_t* out, std::size_t count) {
    count -= count % static_cast<std::size_t>(_channels);
    if (_sum.size() < count) _sum.resize(count);
    std::fill(_sum.begin(), _sum.begin() + static_cast<std::ptrdiff_t>(count), 0.0f);
    for (Slot& s : _slots)
        if (s.playing) Accumulate(s, count);
    Limit(out, count);
}

}  // namespace engine
