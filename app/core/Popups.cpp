#include "app/core/Popups.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/engine.hpp"

namespace {

// Where an element is drawn: its place among its siblings, from the root down. The scene draws depth
// first, so a later path draws over an earlier one.
std::vector<int> DrawingPath(const engine::Element& e) {
    std::vector<int> path;
    for (const engine::Element* at = &e; at; at = at->parent()) path.push_back(at->SiblingIndex());
    return {path.rbegin(), path.rend()};
}

}  // namespace

const PopupKind* PopupKindOf(const engine::Element& element) {
    const std::string& name = element.name();
    if (name.empty() || name[0] < 'a' || name[0] > 'z') return nullptr;  // popups are named in lower case, most else is not
    for (const PopupKind& kind : POPUPS)
        if (name == kind.name) return &kind;
    return nullptr;
}

std::vector<OpenPopup> OpenPopups(const engine::Engine& engine) {
    std::vector<std::pair<std::vector<int>, OpenPopup>> open;
    for (const PopupKind& kind : POPUPS)
        for (const engine::Element* e : engine.FindAll(std::string(kind.name)))
            if (e->ActiveInHierarchy()) open.push_back({DrawingPath(*e), {e, &kind}});
    std::sort(open.begin(), open.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<OpenPopup> popups;
    for (const auto& [path, popup] : open) popups.push_back(popup);
    return popups;
}
