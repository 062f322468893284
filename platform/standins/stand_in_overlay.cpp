/*
 * Builds and runs a full-screen panel out of engine elements. Open makes the root element,
 * attaches the component and calls Build, which starts the countdown and lays out the content;
 * Update then counts down, and a button or a caller ends it through Close. A change of screen
 * shape throws the content away and lays it out again from _options, so the options must stay
 * intact until Close. The _closed flag keeps late taps and updates from acting on an overlay that
 * is on its way out.
 */
#include "platform/standins/stand_in_overlay.hpp"

#include <cmath>

#include "engine/engine.hpp"

namespace platform {

namespace {

constexpr const char* FONT = "Fonts/Exo2-Bold";

engine::Vector2 WorldSize(const engine::Engine& engine) {
    // The orthographic size is half the visible height: a size of 960 on a 1080 by 1920 screen
    // gives 1080 by 1920 units. A screen height of 0 counts as square, which avoids dividing by
    // zero.
    const float height = 2.0f * engine.camera.orthographicSize;
    const float aspect =
        engine.screen.height > 0 ? float(engine.screen.width) / float(engine.screen.height) : 1.0f;
    return {height * aspect, height};
}

std::string CountdownText(float remaining, const std::string& endText) {
    // Rounded up, so the label shows 1 until the time has really run out: 4.2 gives 5, 0.3 gives
    // 1.
    return remaining > 0 ? "Ad ends in " + std::to_string(static_cast<int>(std::ceil(remaining))) : endText;
}

}  // namespace

StandInOverlay& StandInOverlay::Open(engine::Engine& engine, Options options) {
    // The name is read here, before the next line moves the options away.
    auto& root = engine.CreateElement(options.name);
    auto& overlay = root.AddComponent<StandInOverlay>(std::move(options));
    overlay.Build();
    return overlay;
}

engine::Element& StandInOverlay::Label(engine::Element& parent, const std::string& text, int size,
                                       engine::Vector2 position, engine::Vector2 box) {
    auto& e = element().engine().CreateElement("Label");
    e.SetParent(&parent);
    e.size = box;
    e.localPosition = position;
    auto& t = e.AddText();
    t.font = element().engine().resources().LoadFont(FONT);
    t.text = text;
    t.fontSize = size;
    t.bestFit = true;
    t.maxSize = size;
    t.alignment = engine::TextAnchor::MiddleCenter;
    return e;
}

engine::Element& StandInOverlay::Button(engine::Element& parent, const std::string& caption,
                                        engine::Vector2 position, engine::Vector2 box,
                                        std::function<void()> action) {
    auto& e = element().engine().CreateElement(caption);
    e.SetParent(&parent);
    e.size = box;
    e.localPosition = position;
    e.AddImage().color = engine::Color{0.25f, 0.55f, 0.95f, 1};
    e.AddButton().AddListener(std::move(action));
    Label(e, caption, 30, {0, 0}, box);
    return e;
}

void StandInOverlay::Build() {
    // Opaque, as a real ad screen is: nothing of the game shows through, and it takes every tap.
    element().AddImage().color = engine::Color{0.05f, 0.05f, 0.08f, 1.0f};
    // Set here and not in BuildContent, which runs again on each screen change and must not
    // restart the count.
    _remaining = _options.countdown;
    BuildContent();
}

// A new screen shape: the overlay is made again over the whole of it, its countdown where it stood.
void StandInOverlay::OnScreenChange() {
    if (_closed) return;
    auto& root = element();
    // Collected first, so that the loop that destroys the children does not walk the list they are
    // being removed from.
    std::vector<engine::Element*> content;
    for (const auto& child : root.children()) content.push_back(child.get());
    for (engine::Element* child : content) root.engine().DestroyImmediate(*child);
    BuildContent();
}

void StandInOverlay::BuildContent() {
    auto& root = element();
    const auto size = WorldSize(root.engine());
    root.size = size;

    Label(root, _options.title, 48, {0, size.y * 0.3f}, {size.x * 0.9f, 90});
    Label(root, _options.body, 30, {0, size.y * 0.05f}, {size.x * 0.85f, size.y * 0.3f}).text()->lineSpacing =
        1.1f;
    // After a rebuild the old pointer refers to a destroyed label, so it is cleared even when no
    // new one is made.
    _countdownText = nullptr;
    if (_options.countdown > 0)
        _countdownText = Label(root, CountdownText(_remaining, _options.endText), 32, {0, -size.y * 0.18f},
                               {size.x * 0.8f, 60})
                             .text();

    if (_options.closeButton)
        Button(root, "X", {size.x * 0.5f - 60, size.y * 0.5f - 60}, {80, 80}, [this] { Close(); });
    const int count = static_cast<int>(_options.answers.size());
    for (int i = 0; i < count; ++i) {
        // Copied, not moved: a rebuild needs the action in _options again. The buttons are 90 high
        // and 110 apart, which leaves a gap of 20.
        auto action = _options.answers[i].second;
        Button(root, _options.answers[i].first, {0, -size.y * 0.3f - i * 110.0f}, {size.x * 0.7f, 90},
               [this, action] {
                   if (_closed) return;
                   // The answer's action runs before Close, and so before onClosed. If the action
                   // closes the overlay itself, the Close below does nothing.
                   if (action) action();
                   Close();
               });
    }
}

void StandInOverlay::Update(float dt) {
    // Stops once the count reaches zero, so onCountdownEnd runs once at most, and not at all for
    // an overlay without a countdown.
    if (_remaining <= 0 || _closed) return;
    _remaining -= dt;
    if (_countdownText) _countdownText->text = CountdownText(_remaining, _options.endText);
    if (_remaining <= 0 && _options.onCountdownEnd) _options.onCountdownEnd();
}

void StandInOverlay::Close() {
    if (_closed) return;
    // Set before anything else, so a Close called from within onClosed returns at once.
    _closed = true;
    // An overlay without a countdown counts as watched. Closing a 5 second one with 2 seconds left
    // gives false.
    const bool watched = _options.countdown <= 0 || _remaining <= 0;
    // Moved into a local because the component goes with its element; after Destroy only locals
    // are used.
    auto onClosed = std::move(_options.onClosed);
    element().engine().Destroy(element());
    if (onClosed) onClosed(watched);
}

}  // namespace platform
