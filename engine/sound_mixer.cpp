#include "engine/sound_mixer.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

SoundMixer::SoundMixer(int channels, int rate, int voices, int oneShots, float lookaheadSeconds)
    : _channels(std::max(1, channels)),
      _voices(std::max(0, voices)),
      _lookahead(std::max(0, static_cast<int>(std::lround(lookaheadSeconds * static_cast<float>(rate))))),
      _releaseStep(1.0f - std::exp(-1.0f / (RELEASE_SECONDS * static_cast<float>(std::max(1, rate))))),
      _slots(static_cast<std::size_t>(_voices + std::max(0, oneShots))) {
    _sum.reserve(16384);  // a device buffer's worth, so the audio thread does not allocate
    _delay.assign(static_cast<std::size_t>(_lookahead * _channels), 0.0f);
    _ahead.assign(static_cast<std::size_t>(_lookahead + 1), 1.0f);
    _minima.assign(static_cast<std::size_t>(std::max(1, _lookahead)), 1.0f);
    _minimaSum = static_cast<double>(_minima.size());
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

// A peak limiter linked across channels. Each frame gets the gain that keeps its loudest channel at
// the ceiling, recovering at the release rate (the envelope). The frame leaving the delay line is
// scaled by the mean, over the last `lookahead` frames, of the envelope's minimum across the lookahead
// window: every window in that mean holds the outgoing frame, so the gain never exceeds what that
// frame allows, and it slides down over the lookahead before a peak instead of stepping at it.
float SoundMixer::NextGain(float allowed) {
    _envelope = std::min(allowed, _envelope + (1.0f - _envelope) * _releaseStep);
    if (_lookahead == 0) return _envelope;
    const std::size_t slot = _at % _ahead.size();
    _ahead[slot] = _envelope;
    const float windowMin = *std::min_element(_ahead.begin(), _ahead.end());
    float& oldest = _minima[_at % _minima.size()];
    _minimaSum += static_cast<double>(windowMin) - oldest;
    oldest = windowMin;
    return static_cast<float>(_minimaSum / static_cast<double>(_minima.size()));
}

void SoundMixer::Limit(std::int16_t* out, std::size_t count) {
    for (std::size_t frame = 0; frame + _channels <= count; frame += _channels) {
        float peak = 0.0f;
        for (int c = 0; c < _channels; ++c) peak = std::max(peak, std::abs(_sum[frame + c]));
        _limiterGain = NextGain(peak > CEILING ? CEILING / peak : 1.0f);
        for (int c = 0; c < _channels; ++c) {
            float sample = _sum[frame + c];
            if (_lookahead > 0) std::swap(sample, _delay[(_at % _lookahead) * _channels + c]);
            const float v = std::clamp(sample * _limiterGain, -CEILING, CEILING);
            out[frame + c] = static_cast<std::int16_t>(std::lround(v * 32767.0f));
        }
        ++_at;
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
