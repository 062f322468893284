#include "app/core/Popups.hpp"

#include "engine/engine.hpp"

namespace {

void Collect(const engine::Element& e, std::vector<OpenPopup>& out) {
    if (e.IsDestroyed() || !e.activeSelf()) return;
    if (const PopupKind* kind = PopupKindOf(e)) out.push_back({&e, kind});
    for (const auto& child : e.children()) Collect(*child, out);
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
    std::vector<OpenPopup> open;
    for (const auto& root : engine.roots()) Collect(*root, open);
    return open;
}
