/*
 * Checks how a pointer press finds its element and what comes of it: a click, a component's
 * callback or a change in the button's look. Most tests build elements in the fixture's engine,
 * then send points through driver.Tap or through Press and Release, which run a frame after each
 * pointer call. Elements are centred on their position, so a 200 x 100 button at the origin covers
 * x from -100 to 100 and y from -50 to 50. Tests that need a clean scene for each case build an
 * engine and driver of their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_fixture.hpp"

using engine::Button;
using engine::Color;
using engine::Element;
using engine::Vector2;

namespace {

// Notes which element heard a pointer callback by writing its name to the trace. The trace is
// borrowed from the test and must live as long as pointer events can still arrive.
class PointerRecorder : public engine::Component {
  public:
    explicit PointerRecorder(std::vector<std::string>* trace) : _trace(trace) {}
    void OnPointerDown() override { _trace->push_back(element().name() + " down"); }
    void OnPointerUp() override { _trace->push_back(element().name() + " up"); }

  private:
    std::vector<std::string>* _trace;
};

class EngineInput : public ::testing::Test, protected qvtest::EngineFixture {
  protected:
    // A 200 x 100 button at the origin that counts its clicks.
    Element& MakeButton(Element* parent = nullptr) {
        Element& e = Box("button", {0, 0}, {200, 100}, parent);
        e.AddButton().AddListener([this] { ++clicks; });
        return e;
    }
    // The frame after the pointer call lets the engine act on it, so its effects can be checked as
    // soon as Press or Release returns.
    void Press(Vector2 p) {
        engine.PointerDown(p);
        driver.Frame();
    }
    void Release(Vector2 p) {
        engine.PointerUp(p);
        driver.Frame();
    }
    int clicks = 0;
};

TEST_F(EngineInput, WhatLiesOverAButtonDecidesWhetherTheTapReachesIt) {
    enum class Cover { None, Label, Image, ImageNotTarget, DisabledImage };
    struct Case {
        Cover cover;
        int clicks;
    };
    const Case cases[] = {
        {Cover::None, 1},           {Cover::Label, 1},         {Cover::Image, 0},
        {Cover::ImageNotTarget, 1}, {Cover::DisabledImage, 1},
    };
    for (const Case& c : cases) {
        // Each case gets a new engine, since buttons and covers left from earlier cases would lie
        // under the same tap. The local driver hides the fixture's, so the tap goes to this
        // engine.
        engine::Engine local(Options());
        engine::VirtualDriver driver(local);
        int count = 0;
        Element& button = local.CreateElement("button");
        button.size = {200, 100};
        button.AddImage();
        button.AddButton().AddListener([&] { ++count; });
        Element& cover = local.CreateElement("cover");  // a later root: over the button
        cover.size = {300, 300};
        // Only an enabled image that is a raycast target stops the tap. Text lets it through, and
        // so does an image that is disabled or opted out, although the cover's 300 x 300 area
        // still lies over the point.
        switch (c.cover) {
            case Cover::None:
                cover.SetActive(false);
                break;
            case Cover::Label:
                cover.AddText().text = "SPIN";
                break;
            case Cover::Image:
                cover.AddImage();
                break;
            case Cover::ImageNotTarget:
                cover.AddImage().raycastTarget = false;
                break;
            case Cover::DisabledImage:
                cover.AddImage().enabled = false;
                break;
        }
        driver.Tap({10, 10});
        EXPECT_EQ(count, c.clicks) << static_cast<int>(c.cover);
    }
}

TEST_F(EngineInput, ALabelChildOfTheButtonPassesTheTapToIt) {
    Element& button = MakeButton();
    Element& label = engine.CreateElement("label");
    label.size = {200, 100};
    label.AddText().text = "BET ONE";
    label.SetParent(&button);
    EXPECT_EQ(engine.HitTest({0, 0}), &button);
    // An image child takes the tap itself, and the press goes to its nearest ancestor's button.
    Element& icon = Box("icon", {0, 0}, {50, 50}, &button);
    // The hit test names the icon, not the button, so finding the element and finding the button
    // that answers for it are separate steps.
    EXPECT_EQ(engine.HitTest({0, 0}), &icon);
    driver.Tap({0, 0});
    EXPECT_EQ(clicks, 1);
}

TEST_F(EngineInput, AMaskClipsTapsOnItsChildren) {
    Element& window = engine.CreateElement("window");
    window.size = {100, 100};
    window.mask = true;
    Element& strip = Box("strip", {0, 0}, {100, 400}, &window);
    struct Case {
        Vector2 point;
        bool hit;
    };
    // The window reaches 50 from its centre and the strip 200 up and down, so (0, 51) and (0,
    // -150) lie on the strip but outside the mask. (60, 0) is outside the strip's own width as
    // well.
    const Case cases[] = {
        {{0, 0}, true}, {{0, 49}, true}, {{0, 51}, false}, {{0, -150}, false}, {{60, 0}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(engine.HitTest(c.point) == &strip, c.hit) << c.point.x << "," << c.point.y;
    // Without the mask the point that missed before now hits, which shows that the clipping and
    // not the strip's size turned it away.
    window.mask = false;
    EXPECT_EQ(engine.HitTest({0, -150}), &strip);
}

TEST_F(EngineInput, AClickNeedsReleaseOverTheSameInteractableButton) {
    Element& button = MakeButton();
    Element& other = Box("other", {0, 300}, {200, 100});
    // Adding 100 and not 1 makes a click on the wrong button stand out from the expected count.
    other.AddButton().AddListener([this] { clicks += 100; });
    struct Case {
        Vector2 down, up;
        bool interactable;
        int clicks;
    };
    const Case cases[] = {
        {{0, 0}, {90, 40}, true, 1},                                 // released elsewhere on the button
        {{0, 0}, {0, 300}, true, 0},                                 // dragged onto another button
        {{0, 300}, {0, 0}, true, 0}, {{0, 0}, {500, 500}, true, 0},  // released over nothing
        {{0, 0}, {0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        // The cases share both buttons and the counter, so the count and the interactable flag are
        // set anew each time.
        clicks = 0;
        button.button()->interactable = c.interactable;
        Press(c.down);
        Release(c.up);
        EXPECT_EQ(clicks, c.clicks) << c.down.x << "," << c.down.y << " -> " << c.up.x << "," << c.up.y;
    }
}

TEST_F(EngineInput, ButtonDestroyedByItsOwnClickHandler) {
    // Both ways of destroying are tried: at once, while the click is still being handed out, and
    // through Destroy. Either way the element is gone when Tap returns.
    for (bool immediate : {true, false}) {
        engine::Engine local(Options());
        engine::VirtualDriver driver(local);
        Element& button = local.CreateElement("button");
        button.size = {100, 100};
        button.AddImage();
        int after = 0;
        button.AddButton().AddListener([&local, &button, immediate] {
            if (immediate)
                local.DestroyImmediate(button);
            else
                local.Destroy(button);
        });
        button.button()->AddListener([&] { ++after; });  // later listeners still run: they were copied
        // The button reference dangles once the tap has destroyed the element, so the handle is
        // taken before it; the handle tests false when its element no longer exists.
        const auto handle = button.handle();
        driver.Tap({0, 0});
        EXPECT_FALSE(handle);
        EXPECT_EQ(after, 1);
        driver.Tap({0, 0});  // nothing left to press
        EXPECT_EQ(after, 1);
    }
}

TEST_F(EngineInput, AThrowingClickIsLoggedAndOtherListenersRun) {
    Element& button = MakeButton();
    // The counting listener from MakeButton goes first, so the one click counted below can come
    // only from the listener added after the throwing one.
    button.button()->RemoveAllListeners();
    button.button()->AddListener([] { throw std::runtime_error("listener failed"); });
    button.button()->AddListener([this] { ++clicks; });
    driver.Tap({0, 0});
    EXPECT_EQ(clicks, 1);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("listener failed"), std::string::npos);
}

TEST_F(EngineInput, PointerEventsReachTheHitElementsComponents) {
    std::vector<std::string> trace;
    Element& panel = Box("panel", {0, 0}, {300, 300});
    panel.AddComponent<PointerRecorder>(&trace);
    Box("plain", {0, 0}, {50, 50}, &panel);  // no components: the panel hears for it
    Press({0, 0});
    Release({200, 200});  // up goes to what went down, wherever the pointer is
    // The panel reaches 150 from its centre, so the release at (200, 200) is off it and the panel
    // still hears the up.
    EXPECT_EQ(trace, (std::vector<std::string>{"panel down", "panel up"}));
}

TEST_F(EngineInput, ColourTintFadesBetweenStates) {
    Element& button = MakeButton();
    Button& b = *button.button();
    const Color pressed = b.colors.pressed;
    driver.Frame();
    EXPECT_EQ(b.CurrentTint(), b.colors.normal);
    engine.PointerDown({0, 0});
    driver.Frames(3);  // 0.05 s into the 0.1 s fade (the press is handled before the update)
    // Half the fade has passed, so red is midway between the normal tint's 1 and the pressed
    // value.
    EXPECT_NEAR(b.CurrentTint().r, (1 + pressed.r) / 2, 1e-3);
    driver.Frames(3);
    EXPECT_EQ(b.CurrentTint(), pressed);
    engine.PointerUp({0, 0});
    b.interactable = false;
    // Six frames of 1/60 s make up the whole 0.1 s fade, so the tint must have arrived at the
    // disabled colour exactly. The button was released in the same step, and being not
    // interactable wins over going back to normal.
    driver.Frames(6);
    EXPECT_EQ(b.CurrentTint(), b.colors.disabled);
    EXPECT_NEAR(b.CurrentTint().a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(b.state(), Button::State::Disabled);
}

TEST_F(EngineInput, SpriteSwapShowsThePressedAndDisabledSprites) {
    auto make = [](const char* name) {
        return engine::Sprite::FromSurface(
            SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888), name);
    };
    Element& button = MakeButton();
    Button& b = *button.button();
    b.transition = engine::ButtonTransition::SpriteSwap;
    b.spriteState.pressed = make("pressed");
    b.spriteState.disabled = make("disabled");
    // Null means that no swap applies in the present state, as here before the press and again
    // after the release.
    EXPECT_EQ(b.SwappedSprite(), nullptr);
    Press({0, 0});
    ASSERT_NE(b.SwappedSprite(), nullptr);
    EXPECT_EQ(b.SwappedSprite()->name(), "pressed");
    EXPECT_EQ(b.CurrentTint(), (Color{1, 1, 1, 1}));  // no tint under sprite swapping
    Release({0, 0});
    EXPECT_EQ(b.SwappedSprite(), nullptr);
    b.interactable = false;
    // No frame runs after the flag changes, so SwappedSprite must take account of interactable
    // when it is called and not wait for an update.
    EXPECT_EQ(b.SwappedSprite()->name(), "disabled");
}

}  // namespace
