// The element tree: every thing on screen is an Element with a box, a local transform relative to its
// parent's centre (design units, y up), ordered children (a later child draws over an earlier one),
// optional parts (image, text, button, outline, mask) and components.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/resources.hpp"

namespace engine {

class Engine;
class Element;

// A weak reference to an element: a registry slot and its generation, so that a handle to an element
// that is gone (or whose slot now holds a newer element) reads as null instead of dangling.
class ElementHandle {
public:
    ElementHandle() = default;
    ElementHandle(Engine* engine, std::uint32_t slot, std::uint32_t generation)
        : _engine(engine), _slot(slot), _generation(generation) {}

    Element* Get() const;
    explicit operator bool() const { return Get() != nullptr; }
    Element* operator->() const { return Get(); }
    bool operator==(const ElementHandle&) const = default;

private:
    Engine* _engine = nullptr;
    std::uint32_t _slot = 0;
    std::uint32_t _generation = 0;
};

// A weak reference to a component; components live exactly as long as their element.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* component);  // NOLINT: implicit on purpose, `Ref<Number> n = &AddComponent<Number>()`
    T* Get() const { return _element.Get() ? _component : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    ElementHandle _element;
    T* _component = nullptr;
};

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };

struct Image {
    std::shared_ptr<Sprite> sprite;
    Color color{1, 1, 1, 1};
    ImageType type = ImageType::Simple;
    bool enabled = true;
    bool raycastTarget = true;  // an image takes taps and swallows them for what lies beneath
};

// Text alignment, row by row: 0 upper left .. 4 middle centre .. 8 lower right.
enum class TextAnchor {
    UpperLeft = 0, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

struct Text {
    std::shared_ptr<Font> font;
    std::string text;                 // UTF-8; may hold <size=N> and <color=#rrggbbaa> tags
    int fontSize = 14;
    bool bestFit = false;             // shrink in whole points to fit the box, down to minSize
    int minSize = 10;
    int maxSize = 40;                 // best fit never grows beyond min(fontSize, maxSize)
    Color color{1, 1, 1, 1};
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;         // multiple of the font's line height
    bool richText = true;
    bool enabled = true;
    bool raycastTarget = false;       // labels let taps through to what lies beneath
};

// Outline drawn as four copies of the text offset by (±x, ±y), under the text itself.
struct Outline {
    Color color{0, 0, 0, 0.5f};
    Vector2 distance{1, -1};
};

enum class ButtonTransition { None, ColorTint, SpriteSwap };

struct ButtonColors {
    Color normal{1, 1, 1, 1};
    Color highlighted{245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1};
    Color pressed{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1};
    Color selected{245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1};
    Color disabled{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f};
    float fadeDuration = 0.1f;
};

struct SpriteState {
    std::shared_ptr<Sprite> highlighted;
    std::shared_ptr<Sprite> pressed;
    std::shared_ptr<Sprite> selected;
    std::shared_ptr<Sprite> disabled;
};

// A button on an element with an image (its target graphic). A click is reported when the pointer
// goes up over the same button it went down on, while the button is interactable.
class Button {
public:
    enum class State { Normal, Highlighted, Pressed, Selected, Disabled };

    bool interactable = true;
    ButtonTransition transition = ButtonTransition::ColorTint;
    ButtonColors colors;
    SpriteState spriteState;

    void AddListener(std::function<void()> onClick) { _listeners.push_back(std::move(onClick)); }
    void RemoveAllListeners() { _listeners.clear(); }
    // Calls the listeners as a click would (exceptions are caught and logged by the engine).
    void Click();

    State state() const;
    // The tint the target graphic is multiplied with now (mid-fade values included).
    Color CurrentTint() const { return _tint; }
    // The sprite the target graphic shows now under sprite swapping, or nullptr for its own.
    Sprite* SwappedSprite() const;

private:
    friend class Engine;
    void Step(float dt);  // advances the tint fade; called by the engine once per frame
    std::vector<std::function<void()>> _listeners;
    bool _pressed = false;
    Color _tint{1, 1, 1, 1};
    Color _tintFrom{1, 1, 1, 1};
    Color _tintTo{1, 1, 1, 1};
    float _fade = 0.0f;
};

class Element {
public:
    Element(Engine& engine, std::string name, std::uint32_t slot, std::uint32_t generation);
    ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    Engine& engine() const { return *_engine; }
    ElementHandle handle() const;

    const std::string& name() const { return _name; }
    void SetName(std::string name);

    // Transform, relative to the parent's centre; design units, y up, rotation in degrees about z.
    Vector2 size{100, 100};
    Vector2 localPosition{0, 0};
    Vector2 localScale{1, 1};
    float localRotation = 0.0f;

    bool activeSelf() const { return _active; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    // Tree.
    Element* parent() const { return _parent; }
    const std::vector<std::unique_ptr<Element>>& children() const { return _children; }
    // Moves the element under a new parent (nullptr: a root of the scene), keeping its local values.
    void SetParent(Element* parent);
    void SetAsLastSibling();
    int SiblingIndex() const;
    // The first descendant with this name, depth first; nullptr if none.
    Element* Find(std::string_view name) const;
    bool IsDestroyed() const { return _destroyed; }

    // World (design-unit) geometry, from the whole chain of parents.
    Vector2 WorldPosition() const;
    Vector2 WorldScale() const;
    Rect WorldRect() const;  // box after position and scale (rotation ignored)

    // Optional parts; each Add returns the existing part if there is one.
    Image* image() const { return _image.get(); }
    Image& AddImage();
    Text* text() const { return _text.get(); }
    Text& AddText();
    Button* button() const { return _button.get(); }
    Button& AddButton();
    Outline* outline() const { return _outline.get(); }
    Outline& AddOutline();
    // A rectangular mask: children draw and take taps only inside this element's box.
    bool mask = false;

    // Sizes the element to its image's sprite (no change without a sprite). A sprite still waiting
    // for its file sizes the element once the file arrives (Engine::LaterFilesArrived).
    void SetNativeSize();

    // Components. The component's Awake runs inside AddComponent, Start before its first update.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

private:
    friend class Engine;
    void Attach(std::unique_ptr<Component> component);

    Engine* _engine;
    std::string _name;
    std::uint32_t _slot;
    std::uint32_t _generation;
    bool _active = true;
    bool _destroyed = false;  // Destroy was called; gone at the end of the frame
    bool _nativeSizeAwaited = false;  // SetNativeSize met a sprite still waiting for its file
    Element* _parent = nullptr;
    std::vector<std::unique_ptr<Element>> _children;
    std::unique_ptr<Image> _image;
    std::unique_ptr<Text> _text;
    std::unique_ptr<Button> _button;
    std::unique_ptr<Outline> _outline;
    std::vector<std::unique_ptr<Component>> _components;
};

template <class T>
Ref<T>::Ref(T* component)
    : _element(component ? component->element().handle() : ElementHandle{}), _component(component) {}

}  // namespace engine
