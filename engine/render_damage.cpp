#include "engine/render_damage.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace engine {

namespace {

// Merging two rectangles is worth it when their union wastes no more than this many pixels: a few
// more pixels drawn cost less than another pass over the display list.
constexpr long long MERGE_SLACK = 64 * 64;

long long Area(const SDL_Rect& r) {
    return static_cast<long long>(r.w) * r.h;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

long long Overlap(const SDL_Rect& a, const SDL_Rect& b) {
    const long long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const long long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// Pixels the union adds to what the two cover themselves.
long long Waste(const SDL_Rect& a, const SDL_Rect& b) {
    return Area(Union(a, b)) - (Area(a) + Area(b) - Overlap(a, b));
}

std::size_t Hash(const DrawCommand& c) {
    std::size_t h = std::hash<std::uint64_t>()(c.piece) ^ (std::size_t(c.argb) << 1) ^
                    (std::size_t(c.tint.Argb()) << 7);
    for (int v : {c.bounds.x, c.bounds.y, c.bounds.w, c.bounds.h, c.src.x, c.src.y, c.src.w, c.src.h})
        h = h * 1000003u ^ std::hash<int>()(v);
    return h;
}

}  // namespace

void DamageTracker::Merge(std::vector<SDL_Rect>& rects, std::size_t max) {
    // Each rectangle swallows the later ones it merges with cheaply, again while it grows.
    for (std::size_t i = 0; i < rects.size(); ++i)
        for (bool grew = true; grew;) {
            grew = false;
            for (std::size_t j = i + 1; j < rects.size();) {
                if (Waste(rects[i], rects[j]) <= MERGE_SLACK) {
                    rects[i] = Union(rects[i], rects[j]);
                    rects[j] = rects.back();
                    rects.pop_back();
                    grew = true;
                } else {
                    ++j;
                }
            }
        }
    while (rects.size() > max) {
        std::size_t bestI = 0, bestJ = 1;
        long long best = -1;
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                if (const long long w = Waste(rects[i], rects[j]); best < 0 || w < best) {
                    best = w;
                    bestI = i;
                    bestJ = j;
                }
        rects[bestI] = Union(rects[bestI], rects[bestJ]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestJ));
    }
}

std::vector<SDL_Rect> DamageTracker::Between(const DisplayList& before, const DisplayList& now) {
    std::vector<SDL_Rect> damage;
    // Each command of the new list is matched with an equal, still unmatched one of the old list.
    std::unordered_multimap<std::size_t, std::size_t> unmatched;
    unmatched.reserve(before.size());
    for (std::size_t i = 0; i < before.size(); ++i) unmatched.emplace(Hash(before[i]), i);
    std::vector<bool> kept(before.size(), false);
    // Matched commands must keep their order: one that comes after a command it used to precede is
    // damage too (its pixels may now be covered differently).
    std::size_t latest = 0;
    bool any = false;
    for (const DrawCommand& c : now) {
        auto [first, last] = unmatched.equal_range(Hash(c));
        auto match = last;
        for (auto it = first; it != last; ++it)
            if (before[it->second] == c && (match == last || it->second < match->second)) match = it;
        if (match == last) {
            damage.push_back(c.bounds);
            continue;
        }
        const std::size_t index = match->second;
        unmatched.erase(match);
        kept[index] = true;
        if (any && index < latest) damage.push_back(c.bounds);
        latest = std::max(latest, index);
        any = true;
    }
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!kept[i]) damage.push_back(before[i].bounds);
    damage.erase(
        std::remove_if(damage.begin(), damage.end(), [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }),
        damage.end());
    Merge(damage, MAX_RECTS);
    return damage;
}

}  // namespace engine
