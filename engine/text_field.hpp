// A line of text the player types into: a desktop's keyboard, a phone's on-screen one or a script's
// `type` all reach it through the engine's text input. A tap on its element gives it the focus (a tap
// anywhere else takes it away); only the focused field takes text. Its element's Text shows the value
// as plain text, never as markup, with a caret while focused, or the placeholder while empty.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {

class TextField : public Component {
  public:
    std::string placeholder;
    std::size_t maxLength = 32;  // in code points; typing beyond it is dropped
    Color textColor{1, 1, 1, 1};
    Color placeholderColor{1, 1, 1, 0.5f};
    std::function<void(const std::string&)> onChange;
    std::function<void()> onSubmit;  // Enter

    const std::string& value() const { return _value; }
    // Sets the value as code would (no onChange); cut to maxLength.
    void SetValue(std::string value);
    bool focused() const;

    // What the engine hands the focused field.
    void Insert(const std::string& utf8);
    void EraseLast();
    void Submit();

    void Awake() override;
    void OnPointerDown() override;
    void Update(float dt) override;
    void OnDestroy() override;

  private:
    void Show();
    std::string _value;
    float _blink = 0;
};

// Code points in a UTF-8 text (a broken sequence counts one a byte).
std::size_t CodePointCount(const std::string& utf8);

}  // namespace engine
