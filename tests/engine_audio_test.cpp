/*
 * Checks how play, delay and stop requests on an AudioSource turn into backend calls, by running
 * the engine on virtual time over a SilentAudio that records calls. The fixture's tests take a
 * source from Source(), and those about timing step the clock through driver before reading
 * Plays() or isPlaying(). The last test drives a SilentAudio directly with a clock of its own, to
 * pin how much of the record is kept and that released voices are used again.
 */
#include <gtest/gtest.h>

#include <memory>

#include "support/engine_fixture.hpp"

using engine::AudioEvent;
using engine::AudioSource;

namespace {

class EngineAudio : public ::testing::Test, protected qvtest::EngineFixture {
  protected:
    // A cast to a reference throws std::bad_cast on a mismatch, so a fixture built on another
    // backend fails here and not later on an empty record.
    EngineAudio() : silent(dynamic_cast<engine::SilentAudio&>(engine.audio())) {}
    static std::shared_ptr<engine::AudioClip> Clip(const char* name, float length) {
        return std::make_shared<engine::AudioClip>(name, std::string{}, length);
    }
    AudioSource& Source(bool playOnAwake = false) {
        auto& s = engine.CreateElement("sound").AddComponent<AudioSource>();
        s.playOnAwake = playOnAwake;
        s.clip = Clip("reel", 0.5f);
        return s;
    }
    // Only Kind::Play passes, so one-shots and stops are left out. The result is a copy: call
    // again after each step of the clock.
    std::vector<AudioEvent> Plays() const {
        std::vector<AudioEvent> out;
        for (const auto& e : silent.events())
            if (e.kind == AudioEvent::Kind::Play) out.push_back(e);
        return out;
    }
    engine::SilentAudio& silent;
};

TEST_F(EngineAudio, PlayOnAwakePlaysWhenTheSourceStarts) {
    Source(true);
    EXPECT_TRUE(Plays().empty());
    driver.Frame();
    ASSERT_EQ(Plays().size(), 1u);
    EXPECT_EQ(Plays()[0].clip, "reel");
}

TEST_F(EngineAudio, DelayedPlayCountsGameTimeAndTheLastRequestWins) {
    struct Case {
        float first, second;  // a second PlayDelayed replaces the first; < 0: none
        double playsAt;
    };
    // In the second case 0.2 replaces 1.0 and plays sooner; in the third 0.3 replaces 0.1, so the
    // last request wins even when the earlier one was due first.
    const Case cases[] = {{0.5f, -1, 0.5}, {1.0f, 0.2f, 0.2}, {0.1f, 0.3f, 0.3}};
    for (const Case& c : cases) {
        silent.ClearEvents();
        AudioSource& s = Source();
        driver.Frame();
        // The cases share one engine whose time keeps growing, so a play is measured from here and
        // not from zero.
        const double start = engine.time.time;
        s.PlayDelayed(c.first);
        if (c.second >= 0) s.PlayDelayed(c.second);
        EXPECT_TRUE(s.isPlaying());
        // Two seconds pass the longest delay, 1.0 s, so a replaced request that still fired would
        // show as a second play.
        driver.Advance(2.0);
        ASSERT_EQ(Plays().size(), 1u) << c.first << "/" << c.second;
        EXPECT_NEAR(Plays()[0].time - start, c.playsAt, 1e-6);
        engine.DestroyImmediate(s.element());
    }
}

TEST_F(EngineAudio, StopCancelsAPendingPlayAndOneTimePlaysEnd) {
    AudioSource& s = Source();
    driver.Frame();
    s.PlayDelayed(0.1f);
    s.Stop();
    driver.Advance(1.0);
    EXPECT_TRUE(Plays().empty());
    EXPECT_FALSE(s.isPlaying());

    s.Play();
    EXPECT_TRUE(s.isPlaying());
    driver.Advance(0.5);
    EXPECT_FALSE(s.isPlaying());  // the 0.5 s clip has run out
    s.loop = true;
    s.Play();
    driver.Advance(2.0);
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(EngineAudio, OneShotsUseTheSourceVolumeAndDestructionStopsTheVoice) {
    AudioSource& s = Source();
    s.volume = 0.5f;
    s.PlayOneShot(Clip("coin", 0.2f), 0.5f);
    const int voice = silent.events().back().voice;
    EXPECT_EQ(silent.events().back().kind, AudioEvent::Kind::PlayOneShot);
    // The source's 0.5 times the shot's own 0.5 gives 0.25.
    EXPECT_FLOAT_EQ(silent.events().back().volume, 0.25f);
    engine.DestroyImmediate(s.element());
    EXPECT_EQ(silent.events().back().kind, AudioEvent::Kind::Stop);
    EXPECT_EQ(silent.events().back().voice, voice);
}

// A headless run spins for hours: the record keeps the latest calls and a count of each kind, and
// sources made and destroyed again and again reuse their voices, so its memory stays flat.
// A looping reel sound must not go on in the background: the backend is told when the game pauses.
TEST_F(EngineAudio, TheBackendFallsSilentInTheBackgroundAndComesBack) {
    Source().Play();
    EXPECT_FALSE(silent.paused());
    engine.Pause();
    EXPECT_TRUE(silent.paused());
    engine.Resume();
    EXPECT_FALSE(silent.paused());
}

TEST(SilentAudioRecord, KeepsTheLatestCallsAndReusesVoices) {
    double clock = 0.0;
    // The record reads the clock through the pointer, so setting clock stamps the calls that
    // follow; 4 is how many calls it keeps.
    engine::SilentAudio audio(&clock, 4);
    auto clip = std::make_shared<engine::AudioClip>("tick", std::string{}, 0.1f);
    for (int i = 0; i < 1000; ++i) {
        const int voice = audio.CreateVoice();
        clock = i;
        audio.PlayOneShot(voice, clip, 1.0f);
        audio.Stop(voice);
        audio.ReleaseVoice(voice);
    }
    EXPECT_EQ(audio.voiceCount(), 1u);
    // Two calls a round are recorded, the one-shot and the stop; making and releasing a voice add
    // nothing.
    EXPECT_EQ(audio.recorded(), 2000u);
    EXPECT_EQ(audio.count(AudioEvent::Kind::PlayOneShot), 1000u);
    EXPECT_EQ(audio.count(AudioEvent::Kind::Stop), 1000u);
    const auto kept = audio.events();
    // The four kept calls are the one-shot and stop of rounds 998 and 999, so the oldest is
    // stamped 998.
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept.front().kind, AudioEvent::Kind::PlayOneShot);
    EXPECT_EQ(kept.front().clip, "tick");
    EXPECT_EQ(kept.front().time, 998.0);
    EXPECT_EQ(kept.back().kind, AudioEvent::Kind::Stop);
    EXPECT_TRUE(kept.back().clip.empty());

    // Reading from a mark gives only what came after it; clearing forgets the kept calls, not the counts.
    const std::size_t mark = audio.recorded();
    audio.PlayOneShot(0, clip, 0.5f);
    ASSERT_EQ(audio.events(mark).size(), 1u);
    EXPECT_FLOAT_EQ(audio.events(mark)[0].volume, 0.5f);
    audio.ClearEvents();
    EXPECT_TRUE(audio.events().empty());
    EXPECT_EQ(audio.count(AudioEvent::Kind::PlayOneShot), 1001u);
}

}  // namespace
