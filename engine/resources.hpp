// Resources loaded by path ("Images/item_3", "Fonts/Exo2-Bold", "Sounds/button"), without extension.
// A missing resource is not an error: the loaders return nullptr and the caller builds without it.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/font_face.hpp"

struct Mix_Chunk;

namespace engine {

class PicturePrefetch;

// Nine-slice borders in sprite pixels.
struct SpriteBorder {
    int left = 0;
    int bottom = 0;
    int right = 0;
    int top = 0;
    bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
};

// A picture with its native size (one sprite pixel is one design unit) and optional nine-slice borders.
class Sprite {
  public:
    // Takes ownership of the surface (converted to ARGB8888).
    static std::shared_ptr<Sprite> FromSurface(SDL_Surface* surface, std::string name = {});
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // A picture file's picture (picture_file.hpp), decoded on its first surface() call: a scene builds
    // far more sprites than its first frame shows. The size comes from the file's header. nullptr when
    // the header is unreadable.
    static std::shared_ptr<Sprite> FromPictureFile(std::string file, std::string name);
    // The sprite of a picture that is not there yet (FILE_BASE plus a picture file's ending, once it
    // arrives): no picture and no size until LookAgain finds the file. It draws nothing meanwhile. A size
    // known beforehand (the page's list of its later pictures) lets whatever is laid out meanwhile take the
    // picture's size at once.
    static std::shared_ptr<Sprite> Awaiting(std::string fileBase, std::string name, int width = 0,
                                            int height = 0);
    bool awaiting() const { return !_awaitedBase.empty(); }
    // Looks for the awaited file; true when it has just arrived (the sprite then has its size and
    // decodes as any other).
    bool LookAgain();

    SDL_Surface* surface() const;
    bool decoded() const { return _file.empty(); }
    // Decodes the pictures of these sprites, several at a time on a few threads (the first frame
    // waits for them).
    static void DecodeAll(const std::vector<const Sprite*>& sprites);
    int width() const { return _width; }
    int height() const { return _height; }
    const std::string& name() const { return _name; }
    // Unique for the process; the renderer keys its texture cache on it.
    std::uint64_t id() const { return _id; }

    SpriteBorder border;

  private:
    friend class Resources;
    Sprite(SDL_Surface* surface, std::string name);
    std::string Decode() const;
    mutable SDL_Surface* _surface = nullptr;
    mutable std::string _file;                   // still to decode
    std::shared_ptr<PicturePrefetch> _prefetch;  // where its picture may be decoded already
    std::string _awaitedBase;                    // the file to look for while there is none
    int _width = 0, _height = 0;
    std::string _name;
    std::uint64_t _id = 0;
};

// A font file; sizes are opened on demand and kept.
class Font {
  public:
    explicit Font(std::string file, std::string name);
    // The font of a file that is not there yet (FILE_BASE plus a font file ending, once it arrives): it
    // has no size to give until LookAgain finds the file.
    static std::shared_ptr<Font> Awaiting(std::string fileBase, std::string name);
    bool awaiting() const { return !_awaitedBase.empty(); }
    // Looks for the awaited file; true when it has just arrived.
    bool LookAgain();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The font at a pixel size, or nullptr if the file cannot be opened.
    FontFace* AtSize(int pixels);
    const std::string& name() const { return _name; }
    const std::string& file() const { return _file; }

  private:
    std::string _file;
    std::string _name;
    std::string _awaitedBase;
    std::unordered_map<int, std::unique_ptr<FontFace>> _sizes;
};

// A sound clip. SDL2_mixer decodes only once an audio device is open, so a clip loaded before that
// (or with no device at all) keeps its file and decodes on the first chunk() call that can. A clip
// whose file is still to come (Resources::ExpectLater) looks for it on each chunk() call.
class AudioClip {
  public:
    AudioClip(std::string name, Mix_Chunk* chunk, float lengthSeconds);
    AudioClip(std::string name, std::string file, float lengthSeconds);
    // The clip of a file that is not there yet: FILE_BASE plus ".wav" or ".ogg", once it arrives.
    static std::shared_ptr<AudioClip> Awaiting(std::string name, std::string fileBase);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return _name; }
    const std::string& file() const { return _file; }
    // The decoded samples, or nullptr while no device is open or the file does not decode.
    Mix_Chunk* chunk() const;
    float length() const { return _length; }

  private:
    std::string _name;
    mutable std::string _file;
    mutable std::string _awaitedBase;  // the file to look for while _file is empty
    mutable Mix_Chunk* _chunk = nullptr;
    mutable bool _decodeFailed = false;
    mutable float _length = 0.0f;
};

// Loads and caches resources below one root folder:
//   Images/NAME.png   sprites; Images/slices.list holds nine-slice borders, one line per sprite:
//                     "NAME LEFT BOTTOM RIGHT TOP" (sprite pixels; '#' starts a comment), and
//                     Images/later-sizes.list, where pictures come later, their sizes:
//                     "NAME WIDTH HEIGHT"
//   Fonts/NAME.ttf or Fonts/NAME.otf (or what the program's font back-end reads, FontFileEndings)
//   Sounds/NAME.wav or Sounds/NAME.ogg
class Resources {
  public:
    // fallbackFontFiles: tried in turn when the root has no Fonts/DejaVuSans-Bold.ttf.
    explicit Resources(std::string root = {}, std::vector<std::string> fallbackFontFiles = {});
    ~Resources();

    const std::string& root() const { return _root; }

    std::shared_ptr<Sprite> LoadSprite(const std::string& path);
    std::shared_ptr<Font> LoadFont(const std::string& path);
    std::shared_ptr<AudioClip> LoadClip(const std::string& path);

    // Files under FOLDER ("Sounds/") may arrive after the start (a page fetches a second package
    // after its first frame): a missing sprite, font or clip there is handed out as one that waits for
    // its file, so that whoever holds it has the file once it lands. A later load of the same path
    // looks for the file again.
    void ExpectLater(std::string folder);
    // Files expected later may have arrived: every sprite and font still waiting looks for its file
    // (clips look on each play). Returns how many arrived; each arrival moves arrivals().
    int LookForLaterFiles();
    // Counts the sprites and fonts that arrived after they were first asked for: what was drawn
    // with them missing (a label laid out without its font) is out of date once this moved.
    std::uint64_t arrivals() const { return _arrivals; }

    // Starts decoding every picture of Images/ on a thread of its own, the largest first, for the
    // sprites loaded from then on to take when they are first drawn (a window does it while it
    // opens; what no sprite takes is freed with the resources).
    void DecodeAhead();

    // The font used for glyphs that a label's own font lacks ("★", ","): DejaVu Sans Bold, under the
    // resource root as "Fonts/DejaVuSans-Bold", else the first fallback font file that exists.
    std::shared_ptr<Font> FallbackFont();

  private:
    void LoadSlices();
    void ApplyBorder(Sprite& sprite);
    std::shared_ptr<Sprite> AwaitedSprite(const std::string& path);
    bool MayArriveLater(const std::string& path) const;
    std::string _root;
    std::vector<std::string> _laterFolders;
    std::uint64_t _arrivals = 0;
    bool _slicesLoaded = false;
    std::unordered_map<std::string, SpriteBorder> _slices;
    bool _laterSizesLoaded = false;
    std::unordered_map<std::string, std::pair<int, int>> _laterSizes;
    std::unordered_map<std::string, std::shared_ptr<Sprite>> _sprites;
    std::unordered_map<std::string, std::shared_ptr<Font>> _fonts;
    std::unordered_map<std::string, std::shared_ptr<AudioClip>> _clips;
    std::vector<std::string> _fallbackFontFiles;
    std::shared_ptr<Font> _fallback;
    std::shared_ptr<PicturePrefetch> _prefetch;
};

}  // namespace engine
