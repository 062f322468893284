/*
 * Gives sound sources two interchangeable outputs: one fills the device's buffers from a software
 * mixer on the audio thread, the other only writes down what it was asked. An AudioSource takes a
 * voice number in Awake, passes it with its calls to the engine's backend and gives it back in
 * OnDestroy. In the mixer backend, _lock guards the mixer and the pause flag, which Feed uses on
 * the audio thread.
 */
#include "engine/audio.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

#include "engine/element.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/mixer_library.hpp"
#include "engine/sound_mixer.hpp"

namespace engine {
namespace {

// Game time is floating point and may land a hair short of a due time; this slack keeps a delayed
// start from slipping a whole frame.
constexpr double TIME_TOLERANCE = 1e-6;

// SDL2_mixer opens the device and decodes the clips into its format; the mixing is ours (SoundMixer,
// fed through the music hook), so the sum of every voice passes the limiter before the device.
// Voices are the mixer's reserved slots, one per AudioSource; one-shots take any free slot after them.
// The mixer's data is shared with the audio thread, so every call holds _lock; the clips a slot plays
// are kept alive here, on the main thread, until the slot is reused or reported finished.
class MixerAudio : public AudioBackend {
  public:
    static constexpr int VOICES = 16;
    static constexpr int ONE_SHOTS = 32;

    MixerAudio(const MixerLibrary& library, int channels, int rate)
        : _library(library),
          _mixer(channels, rate, VOICES, ONE_SHOTS),
          _clips(static_cast<std::size_t>(VOICES + ONE_SHOTS)) {
        _used.assign(VOICES, false);
        // Hooked last, since the audio thread may call Feed at once and Feed needs the lock and
        // the mixer already built.
        _library.HookMusic(&MixerAudio::Feed, this);
    }
    ~MixerAudio() override {
        // Unhooking comes first, so that Feed is no longer called on this object while its members
        // go away. Then channels halt, the device closes and the subsystem quits.
        _library.HookMusic(nullptr, nullptr);
        _library.HaltChannel(-1);
        _library.CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Hands out the lowest unused number, 0 to 15. A seventeenth source gets -1, which Valid turns
    // away, though its one-shots can still sound because PlayOneShot ignores the voice.
    int CreateVoice() override {
        for (int i = 0; i < VOICES; ++i)
            if (!_used[i]) {
                _used[i] = true;
                return i;
            }
        LogWarning("audio: no free voice, the source stays silent");
        return -1;
    }
    void ReleaseVoice(int voice) override {
        if (!Valid(voice)) return;
        Stop(voice);
        _used[voice] = false;
    }
    void Play(int voice, const std::shared_ptr<AudioClip>& clip, float volume, bool loop) override {
        if (!Valid(voice)) return;
        const SoundMixer::Pcm pcm = PcmOf(clip);
        // Declared outside the locked block, so the old clip is let go after the unlock; if this
        // was its last owner, the audio thread need not wait while its samples are freed.
        std::shared_ptr<AudioClip> previous;
        {
            std::lock_guard lock(_lock);
            _mixer.Play(voice, pcm, Gain(volume), loop);
            previous = std::exchange(_clips[voice], pcm.samples ? clip : nullptr);
        }
    }
    void PlayOneShot(int, const std::shared_ptr<AudioClip>& clip, float volume) override {
        const SoundMixer::Pcm pcm = PcmOf(clip);
        if (!pcm.samples) return;
        std::vector<std::shared_ptr<AudioClip>> released;  // let go outside the lock
        std::lock_guard lock(_lock);
        // Finished slots give up their clips before the new one-shot starts, as it may be given
        // one of those slots.
        for (int slot : _mixer.TakeFinished()) released.push_back(std::move(_clips[slot]));
        const int slot = _mixer.PlayOneShot(pcm, Gain(volume));
        if (slot >= 0) _clips[slot] = clip;
    }
    void Stop(int voice) override {
        if (!Valid(voice)) return;
        std::shared_ptr<AudioClip> previous;
        std::lock_guard lock(_lock);
        _mixer.Stop(voice);
        previous = std::move(_clips[voice]);
    }
    void SetVolume(int voice, float volume) override {
        if (!Valid(voice)) return;
        std::lock_guard lock(_lock);
        _mixer.SetGain(voice, Gain(volume));
    }
    bool IsPlaying(int voice) const override {
        if (!Valid(voice)) return false;
        std::lock_guard lock(_lock);
        return _mixer.IsPlaying(voice);
    }
    void SetPaused(bool paused) override {
        std::lock_guard lock(_lock);
        _paused = paused;
    }

  private:
    static void SDLCALL Feed(void* self, Uint8* stream, int bytes) {
        auto& audio = *static_cast<MixerAudio*>(self);
        std::lock_guard lock(audio._lock);
        if (audio._paused) {
            std::memset(stream, 0, static_cast<std::size_t>(bytes));
            return;
        }
        // SDL counts the buffer in bytes, Mix in 16-bit samples over all channels: 4096 bytes are
        // 2048 samples, or 1024 stereo frames.
        audio._mixer.Mix(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes) / 2);
    }
    static float Gain(float volume) { return std::clamp(volume, 0.0f, 1.0f); }
    // Points into the clip's own decoded bytes without copying them, so the result is good only
    // while the clip lives; that is why a playing slot also holds the clip in _clips.
    static SoundMixer::Pcm PcmOf(const std::shared_ptr<AudioClip>& clip) {
        Mix_Chunk* chunk = clip ? clip->chunk() : nullptr;
        if (!chunk || !chunk->abuf) return {};
        return {reinterpret_cast<const std::int16_t*>(chunk->abuf), chunk->alen / 2};
    }
    bool Valid(int voice) const { return voice >= 0 && voice < VOICES && _used[voice]; }

    const MixerLibrary& _library;
    mutable std::mutex _lock;
    SoundMixer _mixer;
    std::vector<std::shared_ptr<AudioClip>> _clips;  // what each slot plays
    std::vector<bool> _used;
    bool _paused = false;  // the device is fed silence and no voice moves on
};

}  // namespace

// A step that fails closes what earlier steps opened on the device and returns null. On success
// that duty passes to MixerAudio's destructor.
std::unique_ptr<AudioBackend> CreateMixerAudio() {
    std::string error;
    const MixerLibrary* library = MixerLibrary::Load(error);
    if (!library) {
        LogWarning("audio: no sound mixer: " + error);
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogWarning(std::string("audio: no audio subsystem: ") + SDL_GetError());
        return nullptr;
    }
    if (library->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        LogWarning(std::string("audio: no audio device: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // The device may settle on other values than those asked for, so the real rate and channel
    // count go to the mixer. Other formats are refused because Feed and PcmOf cast raw bytes to
    // int16_t.
    if (library->QuerySpec(&rate, &format, &channels) == 0 || format != AUDIO_S16SYS) {
        LogWarning("audio: the device does not take 16-bit samples");
        library->CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<MixerAudio>(*library, channels, rate);
}

// ---- SilentAudio ----

SilentAudio::SilentAudio(const double* clock, std::size_t capacity)
    : _clock(clock), _ring(std::max<std::size_t>(capacity, 1)) {}

int SilentAudio::CreateVoice() {
    const auto freeSlot = std::find(_inUse.begin(), _inUse.end(), false);
    const auto voice = static_cast<std::size_t>(freeSlot - _inUse.begin());
    if (freeSlot == _inUse.end()) {
        _inUse.push_back(true);
        _playing.push_back(false);
        _endTime.push_back(0.0);
    } else {
        _inUse[voice] = true;
        _playing[voice] = false;
    }
    return static_cast<int>(voice);
}

void SilentAudio::ReleaseVoice(int voice) {
    if (!Known(voice)) return;
    _playing[voice] = false;
    _inUse[voice] = false;
}

void SilentAudio::Record(AudioEvent::Kind kind, int voice, const std::shared_ptr<AudioClip>& clip,
                         float volume, bool loop) {
    // The running call number picks the slot: with a capacity of 4, call 5 overwrites call 1, both
    // in slot 1.
    AudioEvent& slot = _ring[_recorded % _ring.size()];
    slot.kind = kind;
    slot.voice = voice;
    if (clip)
        slot.clip.assign(clip->name());  // reuses the slot's storage: no allocation once the ring is warm
    else
        slot.clip.clear();
    slot.volume = volume;
    slot.loop = loop;
    slot.time = Now();
    ++_recorded;
    ++_counts[static_cast<int>(kind)];
}

// Starts at the latest of three marks: the caller's, the last ClearEvents and the oldest call not
// yet overwritten. With capacity 4 and 10 calls recorded, oldestKept is 6, so calls 6 to 9 come
// from slots 2, 3, 0 and 1.
std::vector<AudioEvent> SilentAudio::events(std::size_t since) const {
    const std::size_t oldestKept = _recorded > _ring.size() ? _recorded - _ring.size() : 0;
    std::vector<AudioEvent> out;
    for (std::size_t i = std::max({since, _keptFrom, oldestKept}); i < _recorded; ++i)
        out.push_back(_ring[i % _ring.size()]);
    return out;
}

void SilentAudio::Play(int voice, const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
    Record(AudioEvent::Kind::Play, voice, clip, volume, loop);
    if (!Known(voice)) return;
    _playing[voice] = clip != nullptr;
    _endTime[voice] = loop ? -1.0 : Now() + (clip ? clip->length() : 0.0f);
}

void SilentAudio::PlayOneShot(int voice, const std::shared_ptr<AudioClip>& clip, float volume) {
    Record(AudioEvent::Kind::PlayOneShot, voice, clip, volume, false);
}

void SilentAudio::Stop(int voice) {
    Record(AudioEvent::Kind::Stop, voice, nullptr, 0.0f, false);
    if (Known(voice)) _playing[voice] = false;
}

void SilentAudio::SetVolume(int, float) {}

bool SilentAudio::IsPlaying(int voice) const {
    if (!Known(voice) || !_playing[voice]) return false;
    // Without a clock there is nothing to measure the end by, so a one-time clip counts as playing
    // until it is stopped.
    return _endTime[voice] < 0 || !_clock || *_clock < _endTime[voice];
}

// ---- AudioSource ----

void AudioSource::Awake() {
    _voice = engine().audio().CreateVoice();
}

void AudioSource::Start() {
    if (playOnAwake && clip) Play();
}

void AudioSource::Play() {
    _pendingAt = -1.0;
    engine().audio().Play(_voice, clip, volume, loop);
}

// A positive delay only stores the due time, and Update calls Play once game time reaches it. With
// 0.5 seconds asked at time 2.0, the clip starts in the first update at about 2.5, and isPlaying
// is true meanwhile.
void AudioSource::PlayDelayed(float seconds) {
    if (seconds <= 0) {
        Play();
        return;
    }
    if (isPlaying()) engine().audio().Stop(_voice);
    _pendingAt = engine().time.time + seconds;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    engine().audio().PlayOneShot(_voice, oneShot, volume * volumeScale);
}

void AudioSource::Stop() {
    _pendingAt = -1.0;
    engine().audio().Stop(_voice);
}

bool AudioSource::isPlaying() const {
    return _pendingAt >= 0 || engine().audio().IsPlaying(_voice);
}

void AudioSource::Update(float) {
    if (_pendingAt >= 0 && engine().time.time + TIME_TOLERANCE >= _pendingAt) Play();
}

// Releasing a mixer voice stops it anyway, but SilentAudio records a Stop and not a release. The
// -1 keeps a later call from reaching a voice that now belongs to another source.
void AudioSource::OnDestroy() {
    engine().audio().Stop(_voice);
    engine().audio().ReleaseVoice(_voice);
    _voice = -1;
}

}  // namespace engine
