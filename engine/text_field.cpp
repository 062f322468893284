/*
 * Holds a UTF-8 value, edits it by whole code points and mirrors it into the element's Text. New
 * text is stripped of control bytes first and cut to maxLength second, so dropped bytes use up
 * none of the limit. The engine holds the focus, and Show asks for it each time to choose between
 * value, caret and placeholder.
 */
#include "engine/text_field.hpp"

#include "engine/element.hpp"
#include "engine/engine.hpp"

namespace engine {

namespace {

constexpr float BLINK_SECONDS = 0.5f;

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The longest start of text with at most `limit` code points.
std::string FirstCodePoints(const std::string& text, std::size_t limit) {
    std::size_t points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(text[i]))) continue;
        // Cuts at the lead byte of the first code point too many: "aéb" with limit 2 stops at byte
        // 3 and keeps "aé".
        if (points++ == limit) return text.substr(0, i);
    }
    return text;
}

// Typing never brings a line break or another control character into a one-line field.
std::string WithoutControls(const std::string& utf8) {
    std::string out;
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}

}  // namespace

std::size_t CodePointCount(const std::string& utf8) {
    std::size_t points = 0;
    for (char c : utf8)
        if (!IsContinuation(static_cast<unsigned char>(c))) ++points;
    return points;
}

void TextField::Awake() {
    if (!element().text()) element().AddText();
    element().text()->richText = false;
    Show();
}

void TextField::SetValue(std::string value) {
    _value = FirstCodePoints(WithoutControls(value), maxLength);
    Show();
}

bool TextField::focused() const {
    return engine().FocusedTextField() == this;
}

void TextField::Insert(const std::string& utf8) {
    const std::string before = _value;
    _value = FirstCodePoints(_value + WithoutControls(utf8), maxLength);
    // A full field or input of nothing but control characters leaves the value as it was, so
    // onChange stays quiet.
    if (_value == before) return;
    Show();
    if (onChange) onChange(_value);
}

void TextField::EraseLast() {
    if (_value.empty()) return;
    // Steps back to the lead byte, so both bytes of a final "é" go together.
    std::size_t end = _value.size() - 1;
    while (end > 0 && IsContinuation(static_cast<unsigned char>(_value[end]))) --end;
    _value.erase(end);
    Show();
    if (onChange) onChange(_value);
}

void TextField::Submit() {
    if (onSubmit) onSubmit();
}

void TextField::OnPointerDown() {
    engine().FocusTextField(this);
    // Restarts the blink so the caret shows at once.
    _blink = 0;
    Show();
}

void TextField::Update(float dt) {
    _blink += dt;
    if (_blink >= 2 * BLINK_SECONDS) _blink -= 2 * BLINK_SECONDS;
    Show();  // a placeholder or colours set after the start show too
}

void TextField::OnDestroy() {
    // Otherwise the engine would keep a pointer to a destroyed field.
    if (focused()) engine().FocusTextField(nullptr);
}

void TextField::Show() {
    Text* text = element().text();
    if (!text) return;
    const bool focus = focused();
    const bool empty = _value.empty() && !focus;
    std::string shown = empty ? placeholder : _value + (focus && _blink < BLINK_SECONDS ? "|" : "");
    // Runs on every Update, so the Text is written only when the string differs.
    if (text->text != shown) text->text = std::move(shown);
    text->color = empty ? placeholderColor : textColor;
}

}  // namespace engine
