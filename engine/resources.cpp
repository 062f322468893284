#include "engine/resources.hpp"

#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log.hpp"

namespace engine {

namespace {

// Debian's fonts-dejavu-core puts it here; glyphs a label's own font lacks come from it.
// Shipped with the other resources, so an installed game never reads a system font path.
constexpr const char* FALLBACK_FONT = "Fonts/DejaVuSans-Bold";

std::atomic<std::uint64_t> nextSpriteId{1};

// Resource paths come from code, but a path that climbs out of the root is refused all the same.
bool IsSafeRelative(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos) return false;
    for (const auto& part : std::filesystem::path(path))
        if (part == "..") return false;
    return true;
}

std::string FirstExisting(const std::string& base, std::initializer_list<const char*> extensions) {
    std::error_code ec;
    for (const char* ext : extensions) {
        std::string file = base + ext;
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return {};
}

float ChunkSeconds(const Mix_Chunk* chunk) {
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (!chunk || !Mix_QuerySpec(&frequency, &format, &channels) || frequency <= 0 || channels <= 0) return 0;
    const int bytesPerFrame = (SDL_AUDIO_BITSIZE(format) / 8) * channels;
    return static_cast<float>(chunk->alen) / static_cast<float>(bytesPerFrame * frequency);
}

// The length of a WAV file from its header, without an audio device.
float WavSeconds(const std::string& file) {
    SDL_AudioSpec wav{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.c_str(), &wav, &buffer, &length)) return 0;
    SDL_FreeWAV(buffer);
    const int bytesPerFrame = (SDL_AUDIO_BITSIZE(wav.format) / 8) * wav.channels;
    if (bytesPerFrame <= 0 || wav.freq <= 0) return 0;
    return static_cast<float>(length) / static_cast<float>(bytesPerFrame * wav.freq);
}

}  // namespace

// --- Sprite ---------------------------------------------------------------------------------------

Sprite::Sprite(SDL_Surface* surface, std::string name)
    : _surface(surface), _name(std::move(name)), _id(nextSpriteId++) {}

Sprite::~Sprite() {
    if (_surface) SDL_FreeSurface(_surface);
}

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

// --- Font -----------------------------------------------------------------------------------------

Font::Font(std::string file, std::string name) : _file(std::move(file)), _name(std::move(name)) {
    // Every font holds a reference on SDL_ttf, so the library outlives the last font closed.
    if (TTF_Init() != 0) LogError(std::string("TTF_Init: ") + TTF_GetError());
}

Font::~Font() {
    for (auto& [points, font] : _sizes)
        if (font) TTF_CloseFont(font);
    TTF_Quit();
}

TTF_Font* Font::AtSize(int points) {
    if (points < 1) points = 1;
    auto found = _sizes.find(points);
    if (found != _sizes.end()) return found->second;
    TTF_Font* font = TTF_OpenFont(_file.c_str(), points);
    if (!font) LogError("Font " + _name + " at " + std::to_string(points) + ": " + TTF_GetError());
    _sizes.emplace(points, font);
    return font;
}

// --- AudioClip ------------------------------------------------------------------------------------

AudioClip::AudioClip(std::string name, Mix_Chunk* chunk, float lengthSeconds)
    : _name(std::move(name)), _chunk(chunk), _length(lengthSeconds) {}

AudioClip::AudioClip(std::string name, std::string file, float lengthSeconds)
    : _name(std::move(name)), _file(std::move(file)), _length(lengthSeconds) {}

AudioClip::~AudioClip() {
    if (_chunk) Mix_FreeChunk(_chunk);
}

Mix_Chunk* AudioClip::chunk() const {
    if (_chunk || _decodeFailed || _file.empty()) return _chunk;
    if (!Mix_QuerySpec(nullptr, nullptr, nullptr)) return nullptr;  // no device yet: try again later
    _chunk = Mix_LoadWAV(_file.c_str());
    if (!_chunk) {
        _decodeFailed = true;
        LogError("Sound " + _name + ": " + Mix_GetError());
    } else if (_length <= 0) {
        _length = ChunkSeconds(_chunk);
    }
    return _chunk;
}

// --- Resources ------------------------------------------------------------------------------------

Resources::Resources(std::string root) : _root(std::move(root)) {
    if (!_root.empty() && _root.back() != '/') _root += '/';
}

Resources::~Resources() = default;

void Resources::LoadSlices() {
    _slicesLoaded = true;
    std::ifstream in(_root + "Images/slices.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string name;
        SpriteBorder b;
        if (!(fields >> name)) continue;
        if (!(fields >> b.left >> b.bottom >> b.right >> b.top) || b.left < 0 || b.bottom < 0 ||
            b.right < 0 || b.top < 0) {
            LogWarning("Images/slices.txt: bad line: " + line);
            continue;
        }
        _slices[name] = b;
    }
}

std::shared_ptr<Sprite> Resources::LoadSprite(const std::string& path) {
    if (auto found = _sprites.find(path); found != _sprites.end()) return found->second;
    std::shared_ptr<Sprite> sprite;
    if (IsSafeRelative(path)) {
        const std::string file = FirstExisting(_root + path, {".png"});
        if (!file.empty()) {
            SDL_Surface* surface = IMG_Load(file.c_str());
            if (!surface) LogError("Sprite " + path + ": " + IMG_GetError());
            sprite = Sprite::FromSurface(surface, path);
        }
    }
    if (sprite) {
        if (!_slicesLoaded) LoadSlices();
        std::string key = path;
        if (key.rfind("Images/", 0) == 0) key.erase(0, 7);
        if (auto border = _slices.find(key); border != _slices.end()) sprite->border = border->second;
    }
    _sprites.emplace(path, sprite);
    return sprite;
}

std::shared_ptr<Font> Resources::LoadFont(const std::string& path) {
    if (auto found = _fonts.find(path); found != _fonts.end()) return found->second;
    std::shared_ptr<Font> font;
    if (IsSafeRelative(path)) {
        const std::string file = FirstExisting(_root + path, {".ttf", ".otf"});
        if (!file.empty()) font = std::make_shared<Font>(file, path);
    }
    _fonts.emplace(path, font);
    return font;
}

std::shared_ptr<AudioClip> Resources::LoadClip(const std::string& path) {
    if (auto found = _clips.find(path); found != _clips.end()) return found->second;
    std::shared_ptr<AudioClip> clip;
    if (IsSafeRelative(path)) {
        const std::string file = FirstExisting(_root + path, {".wav", ".ogg"});
        if (!file.empty()) {
            const bool isWav = file.size() > 4 && file.compare(file.size() - 4, 4, ".wav") == 0;
            clip = std::make_shared<AudioClip>(path, file, isWav ? WavSeconds(file) : 0.0f);
            clip->chunk();  // decodes now when a device is open
        }
    }
    _clips.emplace(path, clip);
    return clip;
}

std::shared_ptr<Font> Resources::FallbackFont() {
    if (!_fallback) {
        const std::string file = FirstExisting(_root + FALLBACK_FONT, {".ttf"});
        if (!file.empty())
            _fallback = std::make_shared<Font>(file, "Fallback");
        else
            LogWarning("Fallback font missing: " + _root + FALLBACK_FONT + ".ttf");
    }
    return _fallback;
}

}  // namespace engine
