// The retained layer both back-ends draw from: the leading commands of the display list that did not
// change from one frame to the next, drawn once and reused while the frame's list still starts with them.
#pragma once

#include <algorithm>
#include <cstddef>

#include "engine/render_list.hpp"

namespace engine {

// A layer is worth making from at least this many unchanged leading commands.
constexpr std::size_t MIN_LAYER_COMMANDS = 4;

inline std::size_t CommonPrefix(const DisplayList& a, const DisplayList& b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// Made again when more has settled.
class LayerPlan {
  public:
    // How many leading commands of list the layer holds after this frame (0: none); rebuild is set when
    // the layer must be drawn again first.
    std::size_t Update(const DisplayList& list, const DisplayList& previous, bool& rebuild) {
        rebuild = false;
        const std::size_t stable = CommonPrefix(list, previous);
        const bool holds = !_commands.empty() && _commands.size() <= list.size() &&
                           std::equal(_commands.begin(), _commands.end(), list.begin());
        const bool grown =
            holds && stable >= _commands.size() + std::max<std::size_t>(8, _commands.size() / 2);
        if (holds && !grown) return _commands.size();
        _commands.clear();
        if (stable < MIN_LAYER_COMMANDS) return 0;
        _commands.assign(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(stable));
        rebuild = true;
        return stable;
    }
    void Drop() { _commands.clear(); }

  private:
    DisplayList _commands;
};

}  // namespace engine
