// The audio backend whose device opens after the first frame: what was asked of it before reaches the
// device as far as it still matters, and nothing of a released voice does.
#include <gtest/gtest.h>

#include <memory>

#include "engine/late_audio.hpp"

namespace {

using engine::AudioEvent;

struct LateAudioTest : ::testing::Test {
    std::shared_ptr<engine::AudioClip> reel = std::make_shared<engine::AudioClip>("reel", nullptr, 1.0f);
    std::shared_ptr<engine::AudioClip> click = std::make_shared<engine::AudioClip>("click", nullptr, 0.1f);
    engine::LateAudio audio;
};

TEST_F(LateAudioTest, LoopsAskedForBeforeTheDeviceStartOnItAndOneShotsAreDropped) {
    const int looping = audio.CreateVoice();
    const int stopped = audio.CreateVoice();
    const int released = audio.CreateVoice();
    const int once = audio.CreateVoice();
    audio.Play(looping, reel, 0.5f, true);
    audio.Play(stopped, reel, 1.0f, true);
    audio.Stop(stopped);
    audio.Play(released, reel, 1.0f, true);
    audio.ReleaseVoice(released);
    audio.Play(once, click, 1.0f, false);
    audio.PlayOneShot(once, click, 1.0f);
    EXPECT_TRUE(audio.IsPlaying(looping));
    EXPECT_FALSE(audio.IsPlaying(stopped));
    EXPECT_FALSE(audio.IsPlaying(once));

    auto device = std::make_unique<engine::SilentAudio>();
    engine::SilentAudio& silent = *device;
    audio.Open(std::move(device));
    ASSERT_EQ(silent.events().size(), 1u);
    EXPECT_EQ(silent.events()[0].kind, AudioEvent::Kind::Play);
    EXPECT_EQ(silent.events()[0].clip, "reel");
    EXPECT_EQ(silent.events()[0].volume, 0.5f);
    EXPECT_TRUE(silent.events()[0].loop);
    EXPECT_TRUE(audio.IsPlaying(looping));

    // From now on every call goes through, on the device's voice for the same source.
    const int later = audio.CreateVoice();
    audio.PlayOneShot(once, click, 0.7f);
    audio.Stop(looping);
    audio.Play(later, click, 1.0f, false);
    ASSERT_EQ(silent.events().size(), 4u);
    EXPECT_EQ(silent.events()[1].kind, AudioEvent::Kind::PlayOneShot);
    EXPECT_EQ(silent.events()[2].voice, silent.events()[0].voice);
    EXPECT_NE(silent.events()[3].voice, silent.events()[1].voice);
    EXPECT_FALSE(audio.IsPlaying(looping));
    EXPECT_FALSE(audio.IsPlaying(released));
}

// The background silences the device, also one that opens while the game is already in the background.
TEST_F(LateAudioTest, PauseReachesTheDeviceWhenEverItOpens) {
    audio.SetPaused(true);
    auto device = std::make_unique<engine::SilentAudio>();
    engine::SilentAudio& silent = *device;
    audio.Open(std::move(device));
    EXPECT_TRUE(silent.paused());
    audio.SetPaused(false);
    EXPECT_FALSE(silent.paused());
    audio.SetPaused(true);
    EXPECT_TRUE(silent.paused());
}

TEST_F(LateAudioTest, NoDeviceKeepsTheSoundOffForGood) {
    const int voice = audio.CreateVoice();
    audio.Play(voice, reel, 1.0f, true);
    audio.Open(nullptr);
    EXPECT_TRUE(audio.opened());
    EXPECT_FALSE(audio.IsPlaying(voice));
    audio.Play(voice, reel, 1.0f, true);  // no device, nothing remembered either
    EXPECT_FALSE(audio.IsPlaying(voice));
    audio.ReleaseVoice(voice);
    audio.Stop(voice);  // a released voice is ignored
}

}  // namespace
