/*
 * Keeps the element tree: activity, names, parents, world geometry and attached components. A
 * child is owned by its parent's list and a root by the engine's, so moving an element means
 * moving its unique_ptr between lists. Changes of name, parent, order or activity raise the
 * engine's _treeChanges. Component callbacks run through Guarded, and since one may destroy
 * elements, the code after it checks a handle before going on.
 */
#include "engine/element.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/engine_impl.hpp"

namespace engine {
namespace {

constexpr float PI = 3.14159265358979f;

// An inactive child is left out with its whole subtree, because switching an ancestor does not
// change whether it is active.
void CollectComponents(const Element& e, std::vector<Component*>& out) {
    for (const auto& c : e.components()) out.push_back(c.get());
    for (const auto& child : e.children())
        if (child->activeSelf()) CollectComponents(*child, out);
}

}  // namespace

Element* ElementHandle::Get() const {
    return _engine ? _engine->Resolve(_slot, _generation) : nullptr;
}

Engine& Component::engine() const {
    return _element->engine();
}
void Component::StartRoutine(Routine routine) {
    engine().StartRoutine(*this, std::move(routine));
}
void Component::StopAllRoutines() {
    engine().StopRoutines(*this);
}

Element::Element(Engine& engine, std::string name, std::uint32_t slot, std::uint32_t generation)
    : _engine(&engine), _name(std::move(name)), _slot(slot), _generation(generation) {}

// Elements normally leave the registry in DestroyImmediate; this covers one created under an element
// that was already being destroyed.
Element::~Element() {
    _engine->_impl->Release(_slot, _generation);
}

ElementHandle Element::handle() const {
    return {_engine, _slot, _generation};
}

bool Element::ActiveInHierarchy() const {
    for (const Element* e = this; e; e = e->_parent)
        if (!e->_active) return false;
    return true;
}

void Element::SetName(std::string name) {
    if (name == _name) return;
    _engine->_impl->Unname(this, _name);
    _name = std::move(name);
    _engine->_impl->Name(this, _name);
    ++_engine->_treeChanges;
}

void Element::SetActive(bool active) {
    if (_active == active) return;
    ++_engine->_treeChanges;
    const bool parentActive = !_parent || _parent->ActiveInHierarchy();
    _active = active;
    // Under an inactive ancestor the element is inactive either way, so only its flag changes and
    // no component is told.
    if (!parentActive || _destroyed) return;
    std::vector<Component*> components;
    CollectComponents(*this, components);
    const ElementHandle self = handle();
    for (Component* c : components) {
        if (!self) return;  // a callback destroyed us
        if (c->element().IsDestroyed()) continue;
        if (active)
            Guarded("OnEnable", c->element().name(), [c] { c->OnEnable(); });
        else
            Guarded("OnDisable", c->element().name(), [c] { c->OnDisable(); });
    }
}

void Element::SetParent(Element* parent) {
    if (parent == _parent) return;
    // Walks up from the new parent: if this element turns up there, the move would make a loop,
    // cut off from the roots and owning itself.
    for (const Element* p = parent; p; p = p->_parent)
        if (p == this) {
            LogError("SetParent: '" + _name + "' cannot become a child of its own descendant");
            return;
        }
    auto& from = _parent ? _parent->_children : _engine->_roots;
    auto it = std::find_if(from.begin(), from.end(), [this](const auto& e) { return e.get() == this; });
    if (it == from.end()) return;  // already detached: being destroyed
    // Ownership is taken out before the erase, which would otherwise destroy the element.
    std::unique_ptr<Element> self = std::move(*it);
    from.erase(it);
    ++_engine->_treeChanges;
    _parent = parent;
    (parent ? parent->_children : _engine->_roots).push_back(std::move(self));
}

void Element::SetAsLastSibling() {
    auto& siblings = _parent ? _parent->_children : _engine->_roots;
    auto it =
        std::find_if(siblings.begin(), siblings.end(), [this](const auto& e) { return e.get() == this; });
    if (it == siblings.end()) return;
    // Moves the later siblings one place forward and keeps their order: B in A, B, C, D gives A,
    // C, D, B.
    std::rotate(it, it + 1, siblings.end());
    ++_engine->_treeChanges;
}

int Element::SiblingIndex() const {
    const auto& siblings = _parent ? _parent->_children : _engine->_roots;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return -1;
}

// A child's whole subtree is searched before its next sibling, so a deep match can win over a
// shallow one. Inactive elements are found too, while one marked destroyed hides its descendants.
Element* Element::Find(std::string_view name) const {
    for (const auto& child : _children) {
        if (child->_destroyed) continue;
        if (child->_name == name) return child.get();
        if (Element* found = child->Find(name)) return found;
    }
    return nullptr;
}

// Same composition as the renderer's: the parent's scale, then its rotation, then its position.
Vector2 Element::WorldPosition() const {
    if (!_parent) return localPosition;
    const Vector2 origin = _parent->WorldPosition();
    const Vector2 scale = _parent->WorldScale();
    float rotation = 0.0f;
    for (const Element* p = _parent; p; p = p->_parent) rotation += p->localRotation;
    // Scaling comes before turning. With a parent at (10, 0), scale 2 and rotation 90, a local (5,
    // 0) becomes (10, 0), turns to (0, 10) and ends at (10, 10).
    const Vector2 local{localPosition.x * scale.x, localPosition.y * scale.y};
    if (rotation == 0.0f) return origin + local;
    const float rad = rotation * PI / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    return {origin.x + c * local.x - s * local.y, origin.y + s * local.x + c * local.y};
}

Vector2 Element::WorldScale() const {
    Vector2 scale = localScale;
    for (const Element* p = _parent; p; p = p->_parent)
        scale = {scale.x * p->localScale.x, scale.y * p->localScale.y};
    return scale;
}

Rect Element::WorldRect() const {
    const Vector2 centre = WorldPosition();
    const Vector2 scale = WorldScale();
    // A negative scale mirrors the element, so abs keeps the box from turning inside out: width
    // 100 at scale -2 gives 200.
    const float w = size.x * std::abs(scale.x), h = size.y * std::abs(scale.y);
    return {centre.x - w / 2, centre.y - h / 2, w, h};
}

Image& Element::AddImage() {
    if (!_image) _image = std::make_unique<Image>();
    return *_image;
}

Text& Element::AddText() {
    if (!_text) _text = std::make_unique<Text>();
    return *_text;
}

Button& Element::AddButton() {
    if (!_button) _button = std::make_unique<Button>();
    return *_button;
}

Outline& Element::AddOutline() {
    if (!_outline) _outline = std::make_unique<Outline>();
    return *_outline;
}

void Element::SetNativeSize() {
    // A sprite whose size is still to come gives no size: the element waits empty for it.
    _nativeSizeAwaited =
        _image && _image->sprite && _image->sprite->awaiting() && _image->sprite->width() == 0;
    if (_image && _image->sprite)
        size = {static_cast<float>(_image->sprite->width()), static_cast<float>(_image->sprite->height())};
}

void Element::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    // Must be set before Awake, since Component::engine() goes through it; a component's
    // constructor cannot use engine() yet.
    c->_element = this;
    _components.push_back(std::move(component));
    auto& impl = *_engine->_impl;
    // The depth counts nested callbacks. The graveyard is emptied here only once it is back at 0,
    // so what a nested callback put there stays in memory for the calls still running above it.
    ++impl.callbackDepth;
    const ElementHandle self = handle();
    Guarded("Awake", _name, [c] { c->Awake(); });
    if (self && !_destroyed && ActiveInHierarchy()) Guarded("OnEnable", _name, [c] { c->OnEnable(); });
    --impl.callbackDepth;
    if (impl.callbackDepth == 0) impl.graveyard.clear();
}

}  // namespace engine
