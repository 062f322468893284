#include "engine/renderer.hpp"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/engine.hpp"
#include "engine/letterbox.hpp"
#include "engine/log.hpp"
#include "engine/text_layout.hpp"

namespace engine {

namespace {

constexpr float PI = 3.14159265358979f;
// A texture nobody drew for this many drawn frames is released (its sprite or label may be gone).
constexpr std::uint64_t TEXTURE_IDLE_FRAMES = 300;
// Text textures get ids from a range of their own, apart from sprite ids.
constexpr std::uint64_t TEXT_ID_BASE = 1ull << 62;
// Pre-scaled sprite pieces for the software renderer, in a range of their own too.
constexpr std::uint64_t SCALED_ID_BASE = 1ull << 61;
// A pre-scaled piece nobody drew for this many drawn frames is released: pieces of an animated
// scale change every frame and must not pile up.
constexpr std::uint64_t SCALED_IDLE_FRAMES = 2;

// One thing to draw; the list of them is compared with the last frame's to skip unchanged frames.
struct DrawCommand {
    enum class Kind : std::uint8_t { Texture, Fill };
    Kind kind = Kind::Texture;
    bool opaque = false;  // drawn without blending: the software renderer copies instead of mixing
    std::uint8_t flip = SDL_FLIP_NONE;
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool clipped = false;
    std::uint64_t texture = 0;
    SDL_Rect src{};
    SDL_FRect dst{};
    float angle = 0;  // clockwise degrees on screen, about center
    SDL_FPoint center{};
    SDL_Rect clip{};
};

bool Same(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
bool Same(const SDL_FRect& a, const SDL_FRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

bool operator==(const DrawCommand& a, const DrawCommand& b) {
    return a.kind == b.kind && a.opaque == b.opaque && a.flip == b.flip && a.r == b.r && a.g == b.g &&
           a.b == b.b && a.a == b.a && a.clipped == b.clipped && a.texture == b.texture &&
           Same(a.src, b.src) && Same(a.dst, b.dst) && a.angle == b.angle && a.center.x == b.center.x &&
           a.center.y == b.center.y && (!a.clipped || Same(a.clip, b.clip));
}

std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

std::string EncodeUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// World placement of an element: centre in design units, accumulated scale and rotation.
struct Placement {
    Vector2 position;
    Vector2 scale{1, 1};
    float rotation = 0;  // degrees, counter-clockwise
};

Placement Child(const Placement& parent, const Element& e) {
    const float rad = parent.rotation * PI / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    const Vector2 local{e.localPosition.x * parent.scale.x, e.localPosition.y * parent.scale.y};
    return {{parent.position.x + c * local.x - s * local.y, parent.position.y + s * local.x + c * local.y},
            {parent.scale.x * e.localScale.x, parent.scale.y * e.localScale.y},
            parent.rotation + e.localRotation};
}

struct SpriteTexture {
    SDL_Texture* texture = nullptr;
    bool opaque = false;  // every pixel has full alpha
    std::uint64_t lastUsed = 0;
};

// A run's glyphs in the text colour and, for outlined labels, in the outline colour. Colours are
// baked in rather than applied as colour mods: changing a software texture's mods re-encodes it.
struct RunTexture {
    SDL_Texture* texture = nullptr;
    SDL_Texture* outline = nullptr;
    std::uint64_t id = 0, outlineId = 0;
    int w = 0, h = 0;
};

// A label's layout and run textures, kept while its inputs stay the same.
struct LabelCache {
    ElementHandle owner;
    std::string text;
    const Font* font = nullptr;
    int fontSize = 0, minSize = 0, maxSize = 0, alignment = 0;
    bool bestFit = false, richText = false;
    Color color;
    bool outlined = false;
    Color outlineColor;
    float lineSpacing = 0;
    Vector2 box;
    float pixelScale = 0;
    TextLayoutResult layout;
    std::vector<RunTexture> runs;
    std::uint64_t lastUsed = 0;

    bool Matches(const Element& e, const Text& t, float scale) const {
        return owner == e.handle() && text == t.text && font == t.font.get() && fontSize == t.fontSize &&
               minSize == t.minSize && maxSize == t.maxSize && alignment == static_cast<int>(t.alignment) &&
               bestFit == t.bestFit && richText == t.richText && color == t.color &&
               lineSpacing == t.lineSpacing && box == e.size && pixelScale == scale &&
               outlined == (e.outline() != nullptr) && (!outlined || outlineColor == e.outline()->color);
    }
    void Release() {
        for (auto& r : runs) {
            if (r.texture) SDL_DestroyTexture(r.texture);
            if (r.outline) SDL_DestroyTexture(r.outline);
        }
        runs.clear();
    }
};

// A part of a sprite stretched to a whole number of pixels.
struct ScaledKey {
    std::uint64_t sprite;
    int x, y, w, h;     // source rectangle
    int width, height;  // size on screen
    bool operator==(const ScaledKey&) const = default;
};

struct ScaledKeyHash {
    std::size_t operator()(const ScaledKey& k) const {
        std::size_t h = std::hash<std::uint64_t>()(k.sprite);
        for (int v : {k.x, k.y, k.w, k.h, k.width, k.height}) h = h * 1000003u ^ std::hash<int>()(v);
        return h;
    }
};

struct ScaledTexture {
    SDL_Texture* texture = nullptr;
    std::uint64_t id = 0;
    std::uint64_t lastUsed = 0;
};

class SdlRenderer : public Renderer {
  public:
    SdlRenderer(SDL_Renderer* renderer, SDL_Surface* target)
        : _renderer(renderer), _target(target), _letterbox(target == nullptr) {
        SDL_RendererInfo info{};
        _software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    }

    ~SdlRenderer() override {
        for (auto& [id, t] : _sprites) SDL_DestroyTexture(t.texture);
        for (auto& [key, t] : _scaled) SDL_DestroyTexture(t.texture);
        for (auto& [key, label] : _labels) label.Release();
        if (_white) SDL_DestroyTexture(_white);
        SDL_DestroyRenderer(_renderer);
        if (_target) SDL_FreeSurface(_target);
    }

    bool Render(Engine& engine) override {
        ++_frame;
        BuildList(engine);
        if (!_invalid && _list == _previous) return false;
        Execute();
        Present();
        _invalid = false;
        std::swap(_list, _previous);
        Purge();
        return true;
    }

    void Invalidate() override { _invalid = true; }

    bool SavePNG(const std::string& path) override {
        SDL_Surface* shot = ReadBack();
        if (!shot) return false;
        const bool ok = IMG_SavePNG(shot, path.c_str()) == 0;
        if (!ok) LogError("SavePNG " + path + ": " + IMG_GetError());
        if (shot != _target) SDL_FreeSurface(shot);
        return ok;
    }

    std::uint32_t ReadPixel(int x, int y) override {
        if (_target) {
            if (x < 0 || y < 0 || x >= _target->w || y >= _target->h) return 0;
            return static_cast<const std::uint32_t*>(_target->pixels)[y * (_target->pitch / 4) + x];
        }
        SDL_Surface* shot = ReadBack();
        if (!shot) return 0;
        std::uint32_t pixel = 0;
        if (x >= 0 && y >= 0 && x < shot->w && y < shot->h)
            pixel = static_cast<const std::uint32_t*>(shot->pixels)[y * (shot->pitch / 4) + x];
        SDL_FreeSurface(shot);
        return pixel;
    }

  private:
    // --- building the display list ---

    void BuildList(Engine& engine) {
        _list.clear();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(_renderer, &w, &h);
        if (_letterbox) {
            // A window of any shape shows the whole screen, centred, with bars where its shape differs.
            const Rect fit =
                Letterbox::Fit(float(w), float(h), float(engine.screen.width), float(engine.screen.height))
                    .picture;
            _viewport = {int(std::lround(fit.x)), int(std::lround(fit.y)),
                         std::max(1, int(std::lround(fit.width))), std::max(1, int(std::lround(fit.height)))};
            w = _viewport.w;
            h = _viewport.h;
        }
        _width = w;
        _height = h;
        _ppu = h / (2.0f * engine.camera.orthographicSize);
        _resources = &engine.resources();
        for (const auto& root : engine.roots()) AddElement(*root, Placement{}, nullptr);
    }

    SDL_FPoint ToPixels(Vector2 world) const {
        return {_width / 2.0f + world.x * _ppu, _height / 2.0f - world.y * _ppu};
    }

    // The box of an element in pixels, before rotation.
    SDL_FRect Box(const Element& e, const Placement& p) const {
        const SDL_FPoint c = ToPixels(p.position);
        const float w = e.size.x * std::abs(p.scale.x) * _ppu, h = e.size.y * std::abs(p.scale.y) * _ppu;
        return {c.x - w / 2, c.y - h / 2, w, h};
    }

    void AddElement(const Element& e, const Placement& parent, const SDL_Rect* clip) {
        if (!e.activeSelf() || e.IsDestroyed()) return;
        const Placement p = Child(parent, e);
        const SDL_FRect box = Box(e, p);
        if (const Image* image = e.image(); image && image->enabled) AddImage(e, *image, p, box, clip);
        if (const Text* text = e.text(); text && text->enabled) AddText(e, *text, p, box, clip);
        if (e.children().empty()) return;
        SDL_Rect inner;
        const SDL_Rect* childClip = clip;
        if (e.mask) {
            const int x0 = static_cast<int>(std::floor(box.x)), y0 = static_cast<int>(std::floor(box.y));
            const int x1 = static_cast<int>(std::ceil(box.x + box.w)),
                      y1 = static_cast<int>(std::ceil(box.y + box.h));
            SDL_Rect own{x0, y0, x1 - x0, y1 - y0};
            if (clip && !SDL_IntersectRect(&own, clip, &inner)) return;  // nothing of the children shows
            if (!clip) inner = own;
            if (inner.w <= 0 || inner.h <= 0) return;
            childClip = &inner;
        }
        for (const auto& child : e.children()) AddElement(*child, p, childClip);
    }

    DrawCommand Command(const Placement& p, const SDL_Rect* clip, Color color) const {
        DrawCommand c;
        c.r = ToByte(color.r);
        c.g = ToByte(color.g);
        c.b = ToByte(color.b);
        c.a = ToByte(color.a);
        c.angle = -p.rotation;
        if (clip) {
            c.clipped = true;
            c.clip = *clip;
        }
        return c;
    }

    // Places a command's destination and its rotation centre (the element's centre).
    static void Place(DrawCommand& c, const SDL_FRect& dst, const SDL_FRect& box) {
        c.dst = dst;
        c.center = {box.x + box.w / 2 - dst.x, box.y + box.h / 2 - dst.y};
    }

    void AddImage(const Element& e, const Image& image, const Placement& p, const SDL_FRect& box,
                  const SDL_Rect* clip) {
        Color color = image.color;
        const Sprite* sprite = image.sprite.get();
        if (const Button* button = e.button()) {
            color = color * button->CurrentTint();
            if (button->transition == ButtonTransition::SpriteSwap)
                if (const Sprite* swapped = button->SwappedSprite()) sprite = swapped;
        }
        if (color.a <= 0 || box.w <= 0 || box.h <= 0) return;
        DrawCommand c = Command(p, clip, color);
        if (!sprite || !sprite->surface()) {
            c.kind = p.rotation == 0 ? DrawCommand::Kind::Fill : DrawCommand::Kind::Texture;
            c.opaque = c.a == 255;
            c.texture = 0;  // the white texture when rotated
            c.src = {0, 0, 1, 1};
            Place(c, box, box);
            _list.push_back(c);
            return;
        }
        const SpriteTexture* texture = SpriteTextureFor(*sprite);
        if (!texture) return;
        c.texture = sprite->id();
        c.opaque = texture->opaque && c.a == 255;
        if (p.scale.x < 0) c.flip |= SDL_FLIP_HORIZONTAL;
        if (p.scale.y < 0) c.flip |= SDL_FLIP_VERTICAL;
        const int sw = sprite->width(), sh = sprite->height();
        if (image.type == ImageType::Sliced && !sprite->border.IsZero()) {
            AddSliced(c, *sprite, p, box);
        } else if (image.type == ImageType::Tiled) {
            AddTiled(c, *sprite, p, box);
        } else {
            c.src = {0, 0, sw, sh};
            Place(c, box, box);
            EmitSprite(c, *sprite);
        }
    }

    // The software renderer stretches with blending slowly (through scratch surfaces); an unrotated
    // sprite piece is stretched once into a texture of its screen size and then copied 1:1.
    void EmitSprite(DrawCommand c, const Sprite& sprite) {
        if (!_software || c.angle != 0 || c.flip != SDL_FLIP_NONE) {
            _list.push_back(c);
            return;
        }
        const int x0 = static_cast<int>(std::lround(c.dst.x)), y0 = static_cast<int>(std::lround(c.dst.y));
        const int x1 = static_cast<int>(std::lround(c.dst.x + c.dst.w));
        const int y1 = static_cast<int>(std::lround(c.dst.y + c.dst.h));
        const int w = x1 - x0, h = y1 - y0;
        if (w <= 0 || h <= 0) return;
        c.dst = {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(w),
                 static_cast<float>(h)};
        if (w != c.src.w || h != c.src.h) {
            const ScaledTexture* scaled =
                ScaledFor({sprite.id(), c.src.x, c.src.y, c.src.w, c.src.h, w, h}, sprite);
            if (scaled) {
                c.texture = scaled->id;
                c.src = {0, 0, w, h};
            }
        }
        _list.push_back(c);
    }

    const ScaledTexture* ScaledFor(const ScaledKey& key, const Sprite& sprite) {
        auto found = _scaled.find(key);
        if (found != _scaled.end()) {
            found->second.lastUsed = _frame;
            return &found->second;
        }
        SDL_Surface* piece =
            SDL_CreateRGBSurfaceWithFormat(0, key.width, key.height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!piece) return nullptr;
        SDL_Rect src{key.x, key.y, key.w, key.h};
        SDL_Surface* from = sprite.surface();
        SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
        const bool ok = SDL_SoftStretchLinear(from, &src, piece, nullptr) == 0;
        SDL_Texture* texture = ok ? SDL_CreateTextureFromSurface(_renderer, piece) : nullptr;
        SDL_FreeSurface(piece);
        if (!texture) return nullptr;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        ScaledTexture entry{texture, SCALED_ID_BASE + ++_scaledIds, _frame};
        _scaledById[entry.id] = texture;
        return &_scaled.emplace(key, entry).first->second;
    }

    // Nine-slice: corners keep their size (shrunk together when the box is smaller than the borders),
    // edges stretch along one axis, the centre along both.
    void AddSliced(DrawCommand c, const Sprite& sprite, const Placement& p, const SDL_FRect& box) {
        const SpriteBorder& b = sprite.border;
        const int sw = sprite.width(), sh = sprite.height();
        const int sx[4] = {0, b.left, sw - b.right, sw};
        const int sy[4] = {0, b.top, sh - b.bottom, sh};
        float left = b.left * std::abs(p.scale.x) * _ppu, right = b.right * std::abs(p.scale.x) * _ppu;
        float top = b.top * std::abs(p.scale.y) * _ppu, bottom = b.bottom * std::abs(p.scale.y) * _ppu;
        if (left + right > box.w) {
            const float k = box.w / (left + right);
            left *= k;
            right *= k;
        }
        if (top + bottom > box.h) {
            const float k = box.h / (top + bottom);
            top *= k;
            bottom *= k;
        }
        const float dx[4] = {box.x, box.x + left, box.x + box.w - right, box.x + box.w};
        const float dy[4] = {box.y, box.y + top, box.y + box.h - bottom, box.y + box.h};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                if (sx[col + 1] <= sx[col] || sy[row + 1] <= sy[row]) continue;
                if (dx[col + 1] <= dx[col] || dy[row + 1] <= dy[row]) continue;
                c.src = {sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
                Place(c, {dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]}, box);
                EmitSprite(c, sprite);
            }
    }

    // Tiles at the sprite's native size from the box's lower-left corner; the last row and column are cut.
    void AddTiled(DrawCommand c, const Sprite& sprite, const Placement& p, const SDL_FRect& box) {
        const int sw = sprite.width(), sh = sprite.height();
        const float tw = sw * std::abs(p.scale.x) * _ppu, th = sh * std::abs(p.scale.y) * _ppu;
        if (tw < 0.5f || th < 0.5f) return;
        for (float y = box.y + box.h; y > box.y + 0.01f; y -= th) {
            const float h = std::min(th, y - box.y);
            const int srcH = std::max(1, static_cast<int>(std::lround(sh * h / th)));
            for (float x = box.x; x < box.x + box.w - 0.01f; x += tw) {
                const float w = std::min(tw, box.x + box.w - x);
                const int srcW = std::max(1, static_cast<int>(std::lround(sw * w / tw)));
                c.src = {0, sh - srcH, srcW, srcH};
                Place(c, {x, y - h, w, h}, box);
                EmitSprite(c, sprite);
            }
        }
    }

    void AddText(const Element& e, const Text& text, const Placement& p, const SDL_FRect& box,
                 const SDL_Rect* clip) {
        const float scaleY = std::abs(p.scale.y), scaleX = std::abs(p.scale.x);
        if (text.text.empty() || scaleY < 1e-4f || scaleX < 1e-4f || text.color.a <= 0) return;
        const float pixelScale = _ppu * scaleY;
        LabelCache& label = _labels[&e];
        if (!label.Matches(e, text, pixelScale)) Relayout(label, e, text, pixelScale);
        label.lastUsed = _frame;
        const float stretch = scaleX / scaleY;
        const Outline* outline = e.outline();
        for (std::size_t i = 0; i < label.layout.runs.size(); ++i) {
            const TextRun& run = label.layout.runs[i];
            const RunTexture& tex = label.runs[i];
            if (!tex.texture) continue;
            const SDL_FRect dst{box.x + run.x * stretch, box.y + run.y + run.baseline - run.ascent,
                                tex.w * stretch, static_cast<float>(tex.h)};
            if (outline && tex.outline) {
                const float ox = outline->distance.x * _ppu * scaleX,
                            oy = outline->distance.y * _ppu * scaleY;
                for (const auto& [sx, sy] : {std::pair{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}) {
                    DrawCommand c = Command(p, clip, {1, 1, 1, 1});
                    c.texture = tex.outlineId;
                    c.src = {0, 0, tex.w, tex.h};
                    Place(c, {dst.x + sx * ox, dst.y - sy * oy, dst.w, dst.h}, box);
                    _list.push_back(c);
                }
            }
            DrawCommand c = Command(p, clip, {1, 1, 1, 1});
            c.texture = tex.id;
            c.src = {0, 0, tex.w, tex.h};
            Place(c, dst, box);
            _list.push_back(c);
        }
    }

    void Forget(LabelCache& label) {
        for (const RunTexture& r : label.runs) {
            _textTextures.erase(r.id);
            _textTextures.erase(r.outlineId);
        }
        label.Release();
    }

    void Relayout(LabelCache& label, const Element& e, const Text& text, float pixelScale) {
        Forget(label);
        label.owner = e.handle();
        label.text = text.text;
        label.font = text.font.get();
        label.fontSize = text.fontSize;
        label.minSize = text.minSize;
        label.maxSize = text.maxSize;
        label.alignment = static_cast<int>(text.alignment);
        label.bestFit = text.bestFit;
        label.richText = text.richText;
        label.color = text.color;
        label.outlined = e.outline() != nullptr;
        if (label.outlined) label.outlineColor = e.outline()->color;
        label.lineSpacing = text.lineSpacing;
        label.box = e.size;
        label.pixelScale = pixelScale;
        label.layout = LayoutText(text, e.size, pixelScale, *_resources);
        for (const TextRun& run : label.layout.runs) {
            RunTexture tex;
            TTF_Font* font = run.font ? run.font->AtSize(run.points) : nullptr;
            const std::string utf8 = EncodeUtf8(run.glyphs);
            tex.texture = RenderRun(font, utf8, run.color, tex.w, tex.h, tex.id);
            if (tex.texture && label.outlined) {
                Color oc = label.outlineColor;
                oc.a *= run.color.a;  // the outline fades with its text
                int w = 0, h = 0;
                tex.outline = RenderRun(font, utf8, oc, w, h, tex.outlineId);
            }
            label.runs.push_back(tex);
        }
    }

    SDL_Texture* RenderRun(TTF_Font* font, const std::string& utf8, Color color, int& w, int& h,
                           std::uint64_t& id) {
        if (!font || utf8.empty() || color.a <= 0) return nullptr;
        SDL_Surface* surface = TTF_RenderUTF8_Blended(
            font, utf8.c_str(),
            SDL_Color{ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)});
        if (!surface) return nullptr;
        SDL_Texture* texture = SDL_CreateTextureFromSurface(_renderer, surface);
        w = surface->w;
        h = surface->h;
        SDL_FreeSurface(surface);
        if (!texture) return nullptr;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        id = TEXT_ID_BASE + ++_textIds;
        _textTextures[id] = texture;
        return texture;
    }

    static bool IsOpaque(const SDL_Surface* surface) {
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < surface->w; ++x)
                if ((row[x] >> 24) != 0xFF) return false;
        }
        return true;
    }

    const SpriteTexture* SpriteTextureFor(const Sprite& sprite) {
        auto& entry = _sprites[sprite.id()];
        entry.lastUsed = _frame;
        if (!entry.texture) {
            entry.opaque = IsOpaque(sprite.surface());
            entry.texture = SDL_CreateTextureFromSurface(_renderer, sprite.surface());
            if (!entry.texture) {
                LogError("Texture for " + sprite.name() + ": " + SDL_GetError());
                _sprites.erase(sprite.id());
                return nullptr;
            }
            SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
        }
        return &entry;
    }

    SDL_Texture* TextureById(std::uint64_t id) {
        if (id == 0) return White();
        if (id >= SCALED_ID_BASE && id < TEXT_ID_BASE) {
            auto found = _scaledById.find(id);
            return found == _scaledById.end() ? nullptr : found->second;
        }
        if (id >= TEXT_ID_BASE) {
            auto found = _textTextures.find(id);
            return found == _textTextures.end() ? nullptr : found->second;
        }
        auto found = _sprites.find(id);
        return found == _sprites.end() ? nullptr : found->second.texture;
    }

    SDL_Texture* White() {
        if (!_white) {
            _white = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
            const std::uint32_t pixel = 0xFFFFFFFF;
            SDL_UpdateTexture(_white, nullptr, &pixel, 4);
            SDL_SetTextureBlendMode(_white, SDL_BLENDMODE_BLEND);
        }
        return _white;
    }

    // --- drawing ---

    void Execute() {
        SDL_RenderSetClipRect(_renderer, nullptr);
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
        SDL_RenderSetViewport(_renderer, nullptr);
        SDL_RenderClear(_renderer);
        if (_letterbox) SDL_RenderSetViewport(_renderer, &_viewport);
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
        bool clipped = false;
        SDL_Rect clip{};
        for (const DrawCommand& c : _list) {
            if (c.clipped != clipped || (c.clipped && !Same(c.clip, clip))) {
                SDL_RenderSetClipRect(_renderer, c.clipped ? &c.clip : nullptr);
                clipped = c.clipped;
                clip = c.clip;
            }
            if (c.kind == DrawCommand::Kind::Fill) {
                SDL_SetRenderDrawBlendMode(_renderer, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, c.a);
                SDL_RenderFillRectF(_renderer, &c.dst);
                continue;
            }
            SDL_Texture* texture = TextureById(c.texture);
            if (!texture) continue;
            // Setting a mod or blend mode to the value it has is free; only changes cost.
            SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(texture, c.a);
            SDL_SetTextureBlendMode(texture, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            if (c.angle == 0 && c.flip == SDL_FLIP_NONE)
                SDL_RenderCopyF(_renderer, texture, &c.src, &c.dst);
            else
                SDL_RenderCopyExF(_renderer, texture, &c.src, &c.dst, c.angle, &c.center,
                                  static_cast<SDL_RendererFlip>(c.flip));
        }
        SDL_RenderSetClipRect(_renderer, nullptr);
    }

    void Present() {
        if (_target)
            SDL_RenderFlush(_renderer);
        else
            SDL_RenderPresent(_renderer);
    }

    // The last drawn frame as an ARGB8888 surface. A window's back buffer is undefined after it was
    // presented, so the frame is drawn once more, without presenting, and read back.
    SDL_Surface* ReadBack() {
        if (_target) return _target;
        std::swap(_list, _previous);
        Execute();
        std::swap(_list, _previous);
        SDL_RenderSetViewport(_renderer, nullptr);
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(_renderer, &w, &h);
        SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!shot) return nullptr;
        if (SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) !=
            0) {
            LogError(std::string("Reading the frame back: ") + SDL_GetError());
            SDL_FreeSurface(shot);
            return nullptr;
        }
        return shot;
    }

    void Purge() {
        for (auto it = _scaled.begin(); it != _scaled.end();) {
            if (_frame - it->second.lastUsed > SCALED_IDLE_FRAMES) {
                _scaledById.erase(it->second.id);
                SDL_DestroyTexture(it->second.texture);
                it = _scaled.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = _sprites.begin(); it != _sprites.end();) {
            if (_frame - it->second.lastUsed > TEXTURE_IDLE_FRAMES) {
                SDL_DestroyTexture(it->second.texture);
                it = _sprites.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = _labels.begin(); it != _labels.end();) {
            if (_frame - it->second.lastUsed > TEXTURE_IDLE_FRAMES) {
                Forget(it->second);
                it = _labels.erase(it);
            } else {
                ++it;
            }
        }
    }

    SDL_Renderer* _renderer;
    SDL_Surface* _target;  // the headless surface, or nullptr for a window
    SDL_Texture* _white = nullptr;
    Resources* _resources = nullptr;
    bool _letterbox;  // a window keeps the screen's shape; the headless surface is the screen
    SDL_Rect _viewport{};
    int _width = 0, _height = 0;
    float _ppu = 1;
    bool _invalid = true;
    bool _software = false;
    std::uint64_t _scaledIds = 0;
    std::unordered_map<ScaledKey, ScaledTexture, ScaledKeyHash> _scaled;
    std::unordered_map<std::uint64_t, SDL_Texture*> _scaledById;
    std::uint64_t _frame = 0;
    std::uint64_t _textIds = 0;
    std::vector<DrawCommand> _list, _previous;
    std::unordered_map<std::uint64_t, SpriteTexture> _sprites;
    std::unordered_map<const Element*, LabelCache> _labels;
    std::unordered_map<std::uint64_t, SDL_Texture*> _textTextures;
};

}  // namespace

std::unique_ptr<Renderer> Renderer::ForWindow(SDL_Window* window) {
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        LogError(std::string("SDL_CreateRenderer: ") + SDL_GetError());
        return nullptr;
    }
    return std::make_unique<SdlRenderer>(renderer, nullptr);
}

std::unique_ptr<Renderer> Renderer::Headless(int width, int height) {
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        LogError(std::string("Headless surface: ") + SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        LogError(std::string("SDL_CreateSoftwareRenderer: ") + SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::make_unique<SdlRenderer>(renderer, surface);
}

}  // namespace engine
