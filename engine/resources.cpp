/*
 * Turns resource paths into cached sprites, fonts and sound clips, doing the costly work as late
 * as it can. A load checks the path, tries the known endings under the root and stores the
 * outcome, a miss included, so the disk is normally searched once per path. A sprite at first
 * holds just a file and its size, a font opens a face per pixel size, and a clip waits for an
 * audio device. Under folders declared with ExpectLater, a miss gives an awaiting object instead
 * of null; it keeps its identity and is filled in place once its file is found. Arrivals of
 * sprites and fonts move a counter that tells users their earlier layout is out of date.
 */
#include "engine/resources.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/log.hpp"
#include "engine/mixer_library.hpp"
#include "engine/picture_file.hpp"
#include "engine/picture_prefetch.hpp"

namespace engine {

namespace {

// Glyphs a label's own font lacks come from it: under the resource root when the resources carry it,
// else from the fallback font files the engine was given.
constexpr const char* FALLBACK_FONT = "Fonts/DejaVuSans-Bold";
// Tried in this order, so a .wav wins where both files exist.
constexpr const char* SOUND_FILE_ENDINGS[] = {".wav", ".ogg"};

// Starts at 1, so the 0 that _id defaults to is not handed out first. It is atomic, so sprites
// made on different threads still get different ids.
std::atomic<std::uint64_t> nextSpriteId{1};

// Resource paths come from code, but a path that climbs out of the root is refused all the same.
bool IsSafeRelative(const std::string& path) {
    // An embedded NUL would end the name early in the C calls that open the file, so that a
    // different file than the one checked would be opened.
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos) return false;
    // Compares whole path components: "Images/../x" is refused, while "Images/a..b" passes.
    for (const auto& part : std::filesystem::path(path))
        if (part == "..") return false;
    return true;
}

// Gives the first BASE + ending that is a regular file, or an empty string. The error_code
// overload keeps a file system error from throwing; such a file just counts as absent.
template <typename Endings>
std::string FirstExisting(const std::string& base, const Endings& endings) {
    std::error_code ec;
    for (const auto& ending : endings) {
        std::string file = base + ending;
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return {};
}

// A chunk holds samples already converted to the device's format, so its length follows from the
// device's spec and not from the file's. Gives 0 while no device is open.
float ChunkSeconds(const MixerLibrary& mixer, const Mix_Chunk* chunk) {
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (!chunk || !mixer.QuerySpec(&frequency, &format, &channels) || frequency <= 0 || channels <= 0)
        return 0;
    // For 16-bit stereo a frame is (16 / 8) * 2 = 4 bytes; at 44100 Hz, 176400 bytes then last 1
    // second.
    const int bytesPerFrame = (SDL_AUDIO_BITSIZE(format) / 8) * channels;
    return static_cast<float>(chunk->alen) / static_cast<float>(bytesPerFrame * frequency);
}

// The length of a WAV file from its header, without an audio device.
float WavSeconds(const std::string& file) {
    SDL_AudioSpec wav{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.c_str(), &wav, &buffer, &length)) return 0;
    // Just the byte count is needed from here on, so the samples are released before the checks
    // that may return early.
    SDL_FreeWAV(buffer);
    const int bytesPerFrame = (SDL_AUDIO_BITSIZE(wav.format) / 8) * wav.channels;
    if (bytesPerFrame <= 0 || wav.freq <= 0) return 0;
    return static_cast<float>(length) / static_cast<float>(bytesPerFrame * wav.freq);
}

}  // namespace

// --- Sprite ---------------------------------------------------------------------------------------

Sprite::Sprite(SDL_Surface* surface, std::string name)
    : _surface(surface),
      _width(surface ? surface->w : 0),
      _height(surface ? surface->h : 0),
      _name(std::move(name)),
      _id(nextSpriteId++) {}

// Reads the header alone and leaves the file name in _file, which is what makes decoded() false
// and surface() decode later.
std::shared_ptr<Sprite> Sprite::FromPictureFile(std::string file, std::string name) {
    int width = 0, height = 0;
    if (!ReadPictureFileSize(file, width, height)) return nullptr;
    auto sprite = std::shared_ptr<Sprite>(new Sprite(nullptr, std::move(name)));
    sprite->_file = std::move(file);
    sprite->_width = width;
    sprite->_height = height;
    return sprite;
}

// Leaves _file empty, so decoded() is true and DecodeAll passes over the sprite while it waits. A
// negative size counts as 0.
std::shared_ptr<Sprite> Sprite::Awaiting(std::string fileBase, std::string name, int width, int height) {
    auto sprite = std::shared_ptr<Sprite>(new Sprite(nullptr, std::move(name)));
    sprite->_awaitedBase = std::move(fileBase);
    sprite->_width = std::max(0, width);
    sprite->_height = std::max(0, height);
    return sprite;
}

// Returns true at most once per sprite, because finding the file clears _awaitedBase. The size
// read from the file replaces the one announced beforehand.
bool Sprite::LookAgain() {
    if (_awaitedBase.empty()) return false;
    const std::string file = FirstExisting(_awaitedBase, PICTURE_FILE_ENDINGS);
    if (file.empty()) return false;
    _awaitedBase.clear();
    if (ReadPictureFileSize(file, _width, _height)) {
        _file = file;
        return true;
    }
    // Not a header we can read: decoded now, as any picture.
    std::string error;
    // A failed decode still counts as an arrival: the sprite stops waiting and becomes 0 x 0
    // without a picture.
    SDL_Surface* argb = LoadPictureFile(file, error);
    if (!argb) LogError("Sprite " + _name + ": " + error);
    _surface = argb;
    _width = argb ? argb->w : 0;
    _height = argb ? argb->h : 0;
    return true;
}

SDL_Surface* Sprite::surface() const {
    // After the first attempt _file is empty, so a picture that failed is neither tried nor logged
    // again, and callers get null each time.
    if (_surface || _file.empty()) return _surface;
    if (const std::string error = Decode(); !error.empty()) LogError("Sprite " + _name + ": " + error);
    return _surface;
}

// Decodes the file once (success or not); the reason when it failed. Touches nothing but this sprite,
// so sprites can be decoded on several threads at once.
std::string Sprite::Decode() const {
    // Emptied before the work starts, so that every way out, the failures too, leaves the sprite
    // marked as decoded.
    const std::string file = std::exchange(_file, {});
    std::string error;
    SDL_Surface* argb = _prefetch ? _prefetch->Take(file) : nullptr;
    if (!argb) argb = LoadPictureFile(file, error);
    if (!argb) return error;
    // Layout may already have used the header's size, so a picture of another size is dropped.
    // With a 64 x 64 header and 64 x 32 pixels the sprite keeps 64 x 64 and has no surface.
    if (argb->w != _width || argb->h != _height) {
        SDL_FreeSurface(argb);
        return "the picture does not match its header";
    }
    _surface = argb;
    return {};
}

Sprite::~Sprite() {
    if (_surface) SDL_FreeSurface(_surface);
}

// Owns the surface from the call on, even when it fails: a surface in another format is freed
// whether or not its conversion worked. Null gives null, so a failed load can be passed straight
// in.
std::shared_ptr<Sprite> Sprite::FromSurface(SDL_Surface* surface, std::string name) {
    if (!surface) return nullptr;
    SDL_Surface* argb = surface;
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        if (!argb) {
            LogError("Sprite " + name + ": cannot convert: " + SDL_GetError());
            return nullptr;
        }
    }
    return std::shared_ptr<Sprite>(new Sprite(argb, std::move(name)));
}

void Sprite::DecodeAll(const std::vector<const Sprite*>& sprites) {
    // Each sprite once: many elements share one, and two threads must never decode the same.
    std::vector<const Sprite*> pending;
    // Skips null entries, sprites already tried and those still waiting for a file.
    for (const Sprite* s : sprites)
        if (s && !s->decoded()) pending.push_back(s);
    // Sorting by address puts duplicates side by side, which std::unique needs to remove them all.
    std::sort(pending.begin(), pending.end());
    pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    if (pending.empty()) return;
    // The largest first, so that no thread is left with a big picture when the others are done.
    std::stable_sort(pending.begin(), pending.end(), [](const Sprite* a, const Sprite* b) {
        // Widened before multiplying, so that the area of a large picture does not overflow int.
        return static_cast<long long>(a->width()) * a->height() >
               static_cast<long long>(b->width()) * b->height();
    });
    // Every reader of the game's pictures (libpng, plain pixels) is safe on several threads from the
    // first picture on, so the helpers start at once.
    std::vector<std::string> errors(pending.size());
    // hardware_concurrency() may return 0, hence the lower bound of 1. Eight cores give 4 threads,
    // the calling one included; with 2 pictures pending just one helper is started.
    const unsigned threads = std::min<unsigned>(4, std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // The atomic counter gives each index to one thread. That thread alone writes errors[i],
        // and the vector is never resized meanwhile, so no lock is needed here.
        for (std::size_t i = next++; i < pending.size(); i = next++) errors[i] = pending[i]->Decode();
    };
    std::vector<std::thread> helpers;
    try {
        for (unsigned t = 1; t < threads && t < pending.size(); ++t) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // A build without threads (the browser's): this thread decodes them all.
    }
    // The calling thread works too, so all pictures get decoded even if no helper could be
    // started.
    work();
    // The helpers use this function's locals by reference and must end before it returns. The join
    // also makes their results visible to this thread.
    for (auto& helper : helpers) helper.join();
    for (std::size_t i = 0; i < pending.size(); ++i)  // logged here, on the calling thread
        if (!errors[i].empty()) LogError("Sprite " + pending[i]->name() + ": " + errors[i]);
}

// --- Font -----------------------------------------------------------------------------------------

Font::Font(std::string file, std::string name) : _file(std::move(file)), _name(std::move(name)) {}

Font::~Font() = default;

std::shared_ptr<Font> Font::Awaiting(std::string fileBase, std::string name) {
    auto font = std::make_shared<Font>(std::string(), std::move(name));
    font->_awaitedBase = std::move(fileBase);
    return font;
}

bool Font::LookAgain() {
    if (_awaitedBase.empty()) return false;
    // While nothing is found this stores an empty name again and _awaitedBase stays, so the next
    // call can look once more.
    _file = FirstExisting(_awaitedBase, FontFileEndings());
    if (_file.empty()) return false;
    _awaitedBase.clear();
    return true;
}

// The face belongs to the font, so the pointer is good only as long as the font lives. Sizes below
// 1 share the entry of size 1.
FontFace* Font::AtSize(int pixels) {
    if (awaiting()) return nullptr;  // nothing to open yet, and nothing to remember
    if (pixels < 1) pixels = 1;
    auto found = _sizes.find(pixels);
    if (found != _sizes.end()) return found->second.get();
    std::string error;
    std::unique_ptr<FontFace> face = OpenFontFace(_file, pixels, error);
    if (!face) LogError("Font " + _name + " at " + std::to_string(pixels) + ": " + error);
    // A failed open is stored as null too, so the same size is not opened or logged again on each
    // label drawn.
    return _sizes.emplace(pixels, std::move(face)).first->second.get();
}

// --- AudioClip ------------------------------------------------------------------------------------

AudioClip::AudioClip(std::string name, Mix_Chunk* chunk, float lengthSeconds)
    : _name(std::move(name)), _chunk(chunk), _length(lengthSeconds) {}

// A length of 0 means not known yet; the first successful decode fills it in.
AudioClip::AudioClip(std::string name, std::string file, float lengthSeconds)
    : _name(std::move(name)), _file(std::move(file)), _length(lengthSeconds) {}

// Takes the name first and the file base second, the reverse of Sprite::Awaiting and
// Font::Awaiting.
std::shared_ptr<AudioClip> AudioClip::Awaiting(std::string name, std::string fileBase) {
    auto clip = std::make_shared<AudioClip>(std::move(name), std::string(), 0.0f);
    clip->_awaitedBase = std::move(fileBase);
    return clip;
}

AudioClip::~AudioClip() {
    // A chunk was made by the mixer, which stays loaded once it is.
    if (_chunk)
        if (const MixerLibrary* mixer = MixerLibrary::IfLoaded()) mixer->FreeChunk(_chunk);
}

// Moves the clip on as far as it can go now: find the awaited file, then wait for a device, then
// decode once. Null may therefore mean "not yet" as well as "failed", and just the latter is
// remembered.
Mix_Chunk* AudioClip::chunk() const {
    if (_file.empty() && !_awaitedBase.empty()) {
        _file = FirstExisting(_awaitedBase, SOUND_FILE_ENDINGS);
        if (!_file.empty()) _awaitedBase.clear();
    }
    if (_chunk || _decodeFailed || _file.empty()) return _chunk;
    // No device yet (nor a mixer to open one): try again later.
    const MixerLibrary* mixer = MixerLibrary::IfLoaded();
    // QuerySpec with null arguments serves as a test for an open device. _decodeFailed stays false
    // here, so that a later call tries again.
    if (!mixer || !mixer->QuerySpec(nullptr, nullptr, nullptr)) return nullptr;
    // The 1 makes the mixer close the file stream itself, also when decoding fails.
    _chunk = mixer->LoadWAV_RW(SDL_RWFromFile(_file.c_str(), "rb"), 1);
    if (!_chunk) {
        _decodeFailed = true;
        LogError("Sound " + _name + ": " + SDL_GetError());
    } else if (_length <= 0) {
        // Reached by clips whose length was unknown, such as an .ogg file or one that arrived
        // late; a length read from a WAV file is kept.
        _length = ChunkSeconds(*mixer, _chunk);
    }
    return _chunk;
}

// --- Resources ------------------------------------------------------------------------------------

Resources::Resources(std::string root, std::vector<std::string> fallbackFontFiles)
    : _root(std::move(root)), _fallbackFontFiles(std::move(fallbackFontFiles)) {
    // Paths are appended to the root as plain text, so "data" must become "data/". An empty root
    // stays empty and leaves paths relative to the working directory.
    if (!_root.empty() && _root.back() != '/') _root += '/';
}

Resources::~Resources() = default;

// Must come before the loads it concerns: a path that was already missed is cached as null and
// stays null.
void Resources::ExpectLater(std::string folder) {
    _laterFolders.push_back(std::move(folder));
}

bool Resources::MayArriveLater(const std::string& path) const {
    // A plain text prefix, so the folder should end in a slash: "Sounds" would also match
    // "Sounds2/x".
    for (const auto& folder : _laterFolders)
        if (path.rfind(folder, 0) == 0) return true;
    return false;
}

int Resources::LookForLaterFiles() {
    int arrived = 0;
    for (auto& [path, sprite] : _sprites)
        if (sprite && sprite->LookAgain()) {
            // The border is looked up on arrival, since an awaiting sprite is created without one.
            ApplyBorder(*sprite);
            ++arrived;
        }
    for (auto& [path, font] : _fonts)
        if (font && font->LookAgain()) ++arrived;
    // The fallback font is held outside _fonts, so the loop above does not reach it. One first
    // found here counts as an arrival, as labels may have been laid out without it.
    if (!_fallback && FallbackFont()) ++arrived;
    _arrivals += static_cast<std::uint64_t>(arrived);
    return arrived;
}

void Resources::LoadSlices() {
    // Set before reading, so that a missing list is not looked for again with each sprite.
    _slicesLoaded = true;
    std::ifstream in(_root + "Images/slices.list");
    std::string line;
    while (std::getline(in, line)) {
        // "item_3 4 5 6 7 # note" is cut at the '#' and gives left 4, bottom 5, right 6, top 7. A
        // line left blank is skipped without a warning, and for a repeated name the last line
        // wins.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string name;
        SpriteBorder b;
        if (!(fields >> name)) continue;
        if (!(fields >> b.left >> b.bottom >> b.right >> b.top) || b.left < 0 || b.bottom < 0 ||
            b.right < 0 || b.top < 0) {
            LogWarning("Images/slices.list: bad line: " + line);
            continue;
        }
        _slices[name] = b;
    }
}

std::shared_ptr<Sprite> Resources::LoadSprite(const std::string& path) {
    if (auto found = _sprites.find(path); found != _sprites.end()) {
        // A cached sprite that still waits looks for its file on each load. It is the same object
        // its earlier holders have, so they get the picture too.
        if (found->second && found->second->LookAgain()) {
            ApplyBorder(*found->second);
            ++_arrivals;
        }
        return found->second;
    }
    std::shared_ptr<Sprite> sprite;
    if (IsSafeRelative(path)) {
        const std::string file = FirstExisting(_root + path, PICTURE_FILE_ENDINGS);
        if (!file.empty()) {
            sprite = Sprite::FromPictureFile(file, path);
            // Sprites loaded before DecodeAhead have no prefetch and decode their own file.
            if (sprite) sprite->_prefetch = _prefetch;
            if (!sprite) {  // not a header we can read: decode it now, as any picture
                std::string error;
                SDL_Surface* surface = LoadPictureFile(file, error);
                if (!surface) LogError("Sprite " + path + ": " + error);
                sprite = Sprite::FromSurface(surface, path);
            }
            if (sprite) ApplyBorder(*sprite);
        } else if (MayArriveLater(path)) {
            sprite = AwaitedSprite(path);
        }
    }
    // Null is stored as well, for a refused path or a missing file, so that asking again costs
    // just a map lookup.
    _sprites.emplace(path, sprite);
    return sprite;
}

// A sprite whose picture is still to come, with its size when the list of later pictures has it.
std::shared_ptr<Sprite> Resources::AwaitedSprite(const std::string& path) {
    if (!_laterSizesLoaded) {
        _laterSizesLoaded = true;
        std::ifstream in(_root + "Images/later-sizes.list");
        std::string line;
        while (std::getline(in, line)) {
            if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
            std::istringstream fields(line);
            std::string name;
            int width = 0, height = 0;
            // Sizes outside 1 to 16384 and unreadable lines are dropped in silence; such a sprite
            // waits with size 0 x 0.
            if (fields >> name >> width >> height && width > 0 && height > 0 && width <= 16384 &&
                height <= 16384)
                _laterSizes[name] = {width, height};
        }
    }
    std::string key = path;
    // The list names pictures relative to Images/, so "Images/item_3" is looked up as "item_3"; 7
    // is the length of the prefix.
    if (key.rfind("Images/", 0) == 0) key.erase(0, 7);
    const auto size = _laterSizes.find(key);
    return size == _laterSizes.end()
               ? Sprite::Awaiting(_root + path, path)
               : Sprite::Awaiting(_root + path, path, size->second.first, size->second.second);
}

// Needs the sprite's name to be its resource path, as that is the key into the list. A sprite
// without an entry keeps the border it has.
void Resources::ApplyBorder(Sprite& sprite) {
    if (!_slicesLoaded) LoadSlices();
    std::string key = sprite.name();
    if (key.rfind("Images/", 0) == 0) key.erase(0, 7);
    if (auto border = _slices.find(key); border != _slices.end()) sprite.border = border->second;
}

// Finds the file but does not open it; an unreadable font shows up only when AtSize is called.
std::shared_ptr<Font> Resources::LoadFont(const std::string& path) {
    if (auto found = _fonts.find(path); found != _fonts.end()) {
        if (found->second && found->second->LookAgain()) ++_arrivals;
        return found->second;
    }
    std::shared_ptr<Font> font;
    if (IsSafeRelative(path)) {
        const std::string file = FirstExisting(_root + path, FontFileEndings());
        if (!file.empty())
            font = std::make_shared<Font>(file, path);
        else if (MayArriveLater(path))
            font = Font::Awaiting(_root + path, path);
    }
    _fonts.emplace(path, font);
    return font;
}

std::shared_ptr<AudioClip> Resources::LoadClip(const std::string& path) {
    // Unlike sprites and fonts, a waiting clip is not looked for here, because chunk() does that
    // itself.
    if (auto found = _clips.find(path); found != _clips.end()) return found->second;
    std::shared_ptr<AudioClip> clip;
    if (IsSafeRelative(path)) {
        const std::string file = FirstExisting(_root + path, SOUND_FILE_ENDINGS);
        if (!file.empty()) {
            const bool isWav = file.size() > 4 && file.compare(file.size() - 4, 4, ".wav") == 0;
            // A WAV file has its length at once, even without a device; an .ogg one reports 0
            // until it is decoded.
            clip = std::make_shared<AudioClip>(path, file, isWav ? WavSeconds(file) : 0.0f);
            clip->chunk();  // decodes now when a device is open
        } else if (MayArriveLater(path)) {
            clip = AudioClip::Awaiting(path, _root + path);
        }
    }
    _clips.emplace(path, clip);
    return clip;
}

void Resources::DecodeAhead() {
    // A second call does nothing. Sprites share ownership of the prefetch, so it lives on while
    // one of them still holds it.
    if (!_prefetch) _prefetch = std::make_shared<PicturePrefetch>(_root + "Images");
}

// Cached only once found; until then each call searches the disk again and may return null.
std::shared_ptr<Font> Resources::FallbackFont() {
    if (!_fallback) {
        std::string file = FirstExisting(_root + FALLBACK_FONT, FontFileEndings());
        std::error_code ec;
        // The empty() test lets the root's own font win, and after it the first candidate that
        // exists.
        for (const auto& candidate : _fallbackFontFiles)
            if (file.empty() && std::filesystem::is_regular_file(candidate, ec)) file = candidate;
        if (!file.empty())
            _fallback = std::make_shared<Font>(file, "Fallback");
        else if (!MayArriveLater(FALLBACK_FONT))
            LogWarning("Fallback font missing: " + _root + FALLBACK_FONT + ".ttf");
    }
    return _fallback;
}

}  // namespace engine
