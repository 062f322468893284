// The element factory: every image, button and label of the interface is built here, complete, and
// returned without a parent.
#include <utility>

#include "engine/engine.hpp"
#include "game/Game.hpp"

namespace {

// A size of (0, 0) asks for the sprite's native size.
bool IsZero(engine::Vector2 size) {
    // The squared length is tested, so a size counts as zero when its length is under 0.00001. A
    // size with one real side, such as {0, 60}, gives 3600 and is used as it stands.
    return size.SqrMagnitude() < 1e-10f;
}

// The engine creates the element and the factory passes on only a reference. An empty name skips
// SetName, so whatever name CreateElement gave stays.
engine::Element& NewElement(engine::Engine& engine, const std::string& name) {
    engine::Element& element = engine.CreateElement();
    if (!name.empty()) element.SetName(name);
    return element;
}

// An empty file name means no sprite and never reaches the resource loader; callers get a null
// pointer and must allow for it.
std::shared_ptr<engine::Sprite> LoadSprite(engine::Engine& engine, const std::string& file) {
    return file.empty() ? nullptr : engine.resources().LoadSprite(file);
}

// Both CreateButton overloads end here, one with a sprite loaded from a file and one with a sprite
// the caller already holds.
engine::Element& NewButton(engine::Engine& engine, const std::string& name,
                           std::shared_ptr<engine::Sprite> sprite, engine::Vector2 size,
                           std::function<void()> callback, const std::string& pressed,
                           const std::string& disabled) {
    engine::Element& element = NewElement(engine, name);
    engine::Image& face = element.AddImage();
    // The sprite has to be on the image before SetNativeSize below, which takes the size from it.
    if (sprite) face.sprite = std::move(sprite);
    if (IsZero(size)) {
        element.SetNativeSize();
    } else {
        element.size = size;
        // Only an explicit size switches to slicing, which stretches the sprite's middle and keeps
        // its borders; at native size nothing is stretched.
        face.type = engine::ImageType::Sliced;
    }
    engine::Button& button = element.AddButton();
    // A null callback is allowed: the free-credits popup creates its buttons first and adds the
    // listener once the objects it needs exist.
    if (callback) button.AddListener(std::move(callback));
    if (pressed.empty() && disabled.empty()) return element;
    // Reached when at least one state sprite is named. The other may be empty and is then left
    // null by LoadSprite.
    button.spriteState = engine::SpriteState{};
    button.spriteState.pressed = LoadSprite(engine, pressed);
    button.spriteState.disabled = LoadSprite(engine, disabled);
    button.transition = engine::ButtonTransition::SpriteSwap;
    return element;
}

engine::Text& NewLabel(engine::Element& element, engine::Engine& engine, const std::string& font,
                       const std::string& label, engine::Color color, int anchor, float line_space) {
    engine::Text& text = element.AddText();
    text.font = engine.resources().LoadFont(font);
    text.text = label;
    text.minSize = 10;
    text.color = color;
    // The number is cast unchecked, so callers must pass a valid TextAnchor value.
    text.alignment = static_cast<engine::TextAnchor>(anchor);
    text.lineSpacing = line_space;
    // Labels are laid over buttons, so they are kept from catching the pointer and a press on the
    // caption still reaches the button.
    text.raycastTarget = false;
    return text;
}

}  // namespace

engine::Element& Game::CreateImage(engine::Engine& engine, const std::string& name, const std::string& file,
                                   engine::Vector2 size, engine::Color color, int type) {
    engine::Element& element = NewElement(engine, name);
    engine::Image& image = element.AddImage();
    image.sprite = LoadSprite(engine, file);
    if (IsZero(size)) {
        element.SetNativeSize();
    } else {
        element.size = size;
        // The type matters only with an explicit size; a zero size leaves the image's default
        // type, whatever was passed.
        image.type = static_cast<engine::ImageType>(type);
    }
    image.color = color;
    return element;
}

engine::Element& Game::CreateImage(engine::Engine& engine, const std::string& name, const std::string& file,
                                   engine::Vector2 size, int type) {
    return CreateImage(engine, name, file, size, engine::Color{1, 1, 1, 1}, type);
}

engine::Element& Game::CreateButton(engine::Engine& engine, const std::string& name, const std::string& file,
                                    engine::Vector2 size, std::function<void()> callback,
                                    const std::string& pressed, const std::string& disabled) {
    return NewButton(engine, name, LoadSprite(engine, file), size, std::move(callback), pressed, disabled);
}

engine::Element& Game::CreateButton(engine::Engine& engine, const std::string& name,
                                    std::shared_ptr<engine::Sprite> sprite, engine::Vector2 size,
                                    std::function<void()> callback, const std::string& pressed,
                                    const std::string& disabled) {
    return NewButton(engine, name, std::move(sprite), size, std::move(callback), pressed, disabled);
}

// This overload fixes the label's box and always fits the text into it. With font_size 45 the text
// may shrink from 45 down to 10; with 0 or less the engine's own font and maximum sizes stay.
engine::Element& Game::CreateLabel(engine::Engine& engine, const std::string& name, const std::string& font,
                                   const std::string& label, int font_size, engine::Color color,
                                   engine::Vector2 label_size, int anchor, float line_space) {
    engine::Element& element = NewElement(engine, name);
    engine::Text& text = NewLabel(element, engine, font, label, color, anchor, line_space);
    if (font_size > 0) {
        text.fontSize = font_size;
        text.maxSize = font_size;
    }
    text.bestFit = true;
    element.size = label_size;
    return element;
}

// Here the element keeps its default size, and bestFit is honoured only with a positive font_size.
// Without one there is no size to hold to, so fitting is switched on regardless.
engine::Element& Game::CreateLabel(engine::Engine& engine, const std::string& name, const std::string& font,
                                   const std::string& label, int font_size, engine::Color color, bool bestFit,
                                   int anchor, float line_space) {
    engine::Element& element = NewElement(engine, name);
    engine::Text& text = NewLabel(element, engine, font, label, color, anchor, line_space);
    if (font_size > 0) {
        text.fontSize = font_size;
        text.maxSize = font_size;
        text.bestFit = bestFit;
    } else {
        text.bestFit = true;
    }
    return element;
}
