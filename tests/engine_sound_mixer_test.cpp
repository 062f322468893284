// The software mixer: voices and one-shots behave as the audio sources expect, and the game's clips,
// overlapped as loudly as the game can play them, never reach full scale, while a clip on its own
// passes untouched.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/sound_mixer.hpp"

namespace {

using engine::SoundMixer;

constexpr int RATE = 44100;

std::vector<std::int16_t> LoadClip(const std::string& name) {
    const std::string file = std::string(QV_RESOURCE_DIR) + "/Sounds/" + name + ".wav";
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(file.c_str(), &spec, &data, &bytes)) return {};
    std::vector<std::int16_t> samples;
    if (spec.format == AUDIO_S16SYS && spec.channels == 1 && spec.freq == RATE)
        samples.assign(reinterpret_cast<std::int16_t*>(data),
                       reinterpret_cast<std::int16_t*>(data) + bytes / 2);
    SDL_FreeWAV(data);
    return samples;
}

const std::vector<std::int16_t>& Clip(const std::string& name) {
    static std::map<std::string, std::vector<std::int16_t>> clips;
    auto [it, added] = clips.try_emplace(name);
    if (added) it->second = LoadClip(name);
    return it->second;
}

SoundMixer::Pcm Pcm(const std::vector<std::int16_t>& s) {
    return {s.data(), s.size()};
}

float Peak(const std::vector<std::int16_t>& s) {
    int peak = 0;
    for (std::int16_t v : s) peak = std::max(peak, std::abs(int(v)));
    return peak / 32768.0f;
}

float RmsDb(const std::vector<std::int16_t>& s, std::size_t count, float volume) {
    double sum = 0;
    count = std::min(count, s.size());
    for (std::size_t i = 0; i < count; ++i) sum += double(s[i]) * s[i];
    return 20.0f * std::log10(volume * float(std::sqrt(sum / count)) / 32768.0f);
}

// One sound the game plays: a clip at a volume from a moment on, on a source's voice or as a one-shot.
struct Cue {
    double at;
    std::string clip;
    float volume;
    int voice;  // >= 0: a source's voice (the reel loop); -1: a one-shot
};

// Mixes the cues into a mono buffer in device-sized blocks, starting each at its own sample.
std::vector<std::int16_t> Render(std::vector<Cue> cues, double seconds) {
    std::sort(cues.begin(), cues.end(), [](const Cue& a, const Cue& b) { return a.at < b.at; });
    SoundMixer mixer(1, RATE, 16, 32);
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * RATE));
    std::size_t done = 0;
    auto mixTo = [&](std::size_t end) {
        while (done < end) {
            const std::size_t n = std::min<std::size_t>(1024, end - done);
            mixer.Mix(out.data() + done, n);
            done += n;
        }
    };
    for (const Cue& c : cues) {
        mixTo(std::min(out.size(), static_cast<std::size_t>(c.at * RATE)));
        mixer.TakeFinished();
        if (c.voice >= 0)
            mixer.Play(c.voice, Pcm(Clip(c.clip)), c.volume, true);
        else
            EXPECT_GE(mixer.PlayOneShot(Pcm(Clip(c.clip)), c.volume), 0) << c.clip << " found no free slot";
    }
    mixTo(out.size());
    return out;
}

// The loudest the game gets: the spin press over the reel loop starting; and the end of a winning
// spin taken together at one instant: all three stops (the game spaces them, here they coincide), the
// win jingle, the reward's coin chime, the button, and the credit meter ticking at 10 a second, all
// over the running reel loop.
TEST(SoundMixerTest, LoudestOverlapNeverReachesFullScale) {
    for (const std::string reel : {"reel_0", "reel_1", "reel_2", "reel_3"}) {
        std::vector<Cue> spinStart = {{0.0, "button", 1.0f, -1}, {0.0, reel, 0.5f, 0}};
        std::vector<Cue> winEnd = {{0.0, reel, 0.5f, 0},     {0.0, "button", 1.0f, -1},
                                   {0.0, "stop", 1.0f, -1},  {0.0, "stop", 1.0f, -1},
                                   {0.0, "stop", 1.0f, -1},  {0.0, "win", 1.0f, -1},
                                   {0.0, "credit", 1.0f, -1}};
        for (int tick = 0; tick < 20; ++tick) winEnd.push_back({1.0 / 60 + tick * 0.1, "credit", 0.5f, -1});
        float peaks = 0;
        for (const Cue& c : winEnd) peaks += Peak(Clip(c.clip)) * c.volume;
        ASSERT_GT(peaks, 1.0f) << "the overlap would clip without the limiter";

        for (const auto* cues : {&spinStart, &winEnd}) {
            const auto out = Render(*cues, 2.5);
            const float peak = Peak(out);
            EXPECT_LT(peak, 1.0f) << reel;
            EXPECT_LE(peak, SoundMixer::CEILING + 1.0f / 32768) << reel;
            EXPECT_GT(peak, 0.2f) << reel << ": the mix went quiet";
        }
    }
}

// Each clip has its headroom, so on its own it passes the limiter sample for sample; and the reel loop
// sits well under the events it accompanies.
TEST(SoundMixerTest, ALoneClipPassesUntouchedAndTheReelLoopSitsUnderTheEvents) {
    const struct {
        const char* clip;
        float volume;
    } cases[] = {{"button", 1.0f}, {"stop", 1.0f},   {"win", 1.0f},    {"credit", 1.0f}, {"credit", 0.5f},
                 {"reel_0", 0.5f}, {"reel_1", 0.5f}, {"reel_2", 0.5f}, {"reel_3", 0.5f}};
    for (const auto& c : cases) {
        const auto& in = Clip(c.clip);
        ASSERT_FALSE(in.empty()) << c.clip;
        // The limiter's lookahead delays the output by a fixed number of frames.
        const std::size_t late = SoundMixer(1, RATE, 0, 0).latencyFrames();
        const auto out = Render({{0.0, c.clip, c.volume, -1}}, double(in.size() + late) / RATE);
        int worst = 0;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const int expected = int(std::lround(in[i] * c.volume * 32767.0 / 32768));
            worst = std::max(worst, std::abs(int(out[i + late]) - expected));
        }
        EXPECT_LE(worst, 1) << c.clip << " at " << c.volume;
    }
    const std::size_t onset = RATE / 20;  // the first 50 ms, where an event speaks
    for (const std::string reel : {"reel_0", "reel_1", "reel_2", "reel_3"}) {
        const float loop = RmsDb(Clip(reel), Clip(reel).size(), 0.5f);
        for (const char* event : {"button", "stop", "win"})
            EXPECT_LE(loop, RmsDb(Clip(event), onset, 1.0f) - 6.0f) << reel << " under " << event;
    }
}

TEST(SoundMixerTest, VoicesReplaceLoopAndStopWhileOneShotsOverlapAndFinish) {
    const std::vector<std::int16_t> step(4, 1000), other(3, -2000);
    SoundMixer mixer(2, RATE, 1, 2, 0.0f);  // stereo, frames of two samples; no lookahead delay
    std::vector<std::int16_t> out(8);

    mixer.Play(0, Pcm(step), 1.0f, true);
    mixer.Play(0, Pcm(other), 0.5f, false);  // replaces: only the second clip sounds, once
    mixer.Mix(out.data(), 6);
    EXPECT_EQ(out[0], -1000);
    EXPECT_EQ(out[2], -1000);
    EXPECT_FALSE(mixer.IsPlaying(0));

    mixer.Play(0, Pcm(step), 1.0f, true);
    const int shot = mixer.PlayOneShot(Pcm(other), 1.0f);
    ASSERT_GE(shot, 1);
    mixer.Mix(out.data(), 8);
    EXPECT_EQ(out[0], 1000 - 2000);  // the one-shot adds to the voice
    EXPECT_EQ(out[4], 1000);         // the one-shot has run out, the loop goes on
    EXPECT_EQ(mixer.TakeFinished(), std::vector<int>{shot});
    EXPECT_TRUE(mixer.TakeFinished().empty());
    EXPECT_TRUE(mixer.IsPlaying(0));
    mixer.Stop(0);
    mixer.Mix(out.data(), 8);
    EXPECT_EQ(out, std::vector<std::int16_t>(8, 0));

    // All one-shot slots busy: the next is refused rather than cutting another.
    EXPECT_GE(mixer.PlayOneShot(Pcm(step), 1.0f), 0);
    EXPECT_GE(mixer.PlayOneShot(Pcm(step), 1.0f), 0);
    EXPECT_EQ(mixer.PlayOneShot(Pcm(step), 1.0f), -1);
    EXPECT_EQ(mixer.PlayOneShot({}, 1.0f), -1);
}

}  // namespace
