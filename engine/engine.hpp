// The engine context: the scene's roots, the frame loop, time, chance, screen, input, audio, resources.
// Everything is passed this context (an element knows its engine); there is no global instance.
//
// One frame (Frame(dt)): queued input -> fixed steps (accumulated, fixedDeltaTime each, capped per frame)
// -> Start of new components -> Update -> routines due -> end-of-frame destruction. Rendering is the
// caller's (Renderer), after the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.hpp"
#include "engine/element.hpp"
#include "engine/math.hpp"
#include "engine/random.hpp"
#include "engine/resources.hpp"
#include "engine/routine.hpp"

namespace engine {

struct RoutineEntry;
struct InputEvent;
class TextField;

struct Time {
    float deltaTime = 0.0f;          // length of the current frame, seconds
    double time = 0.0;               // game time at the start of the current frame
    float fixedDeltaTime = 0.02f;    // the fixed step
    int maxFixedStepsPerFrame = 50;  // cap, so a long stall does not freeze the game catching up
    int targetFrameRate = 60;
    std::uint64_t frameCount = 0;
};

// Screen metrics in pixels; the safe area's origin is the screen's lower-left corner.
struct Screen {
    int width = 640;
    int height = 1136;
    Rect safeArea{0, 0, 640, 1136};
    float dpi = 0.0f;
    bool operator==(const Screen&) const = default;
};

// Orthographic camera looking at the origin: the screen shows 2 * orthographicSize world units of height.
struct Camera {
    float orthographicSize = 568.0f;
    // Pixels per world unit for the current screen.
    float PixelsPerUnit(const Screen& screen) const { return screen.height / (2.0f * orthographicSize); }
};

// Web: a browser page.
enum class RuntimePlatform { Desktop, Android, IPhone, Web };

struct Application {
    RuntimePlatform platform = RuntimePlatform::Desktop;
    std::string systemLanguage =
        "English";  // the engine's language names: "English", "ChineseTraditional"...
    bool paused = false;
    bool quitRequested = false;
};

struct EngineOptions {
    std::string resourceRoot;             // folder holding Images/, Fonts/, Sounds/
    std::optional<std::uint64_t> seed;    // none: seeded from the clock and the process
    std::unique_ptr<AudioBackend> audio;  // nullptr: SilentAudio
    // Files tried in turn for the fallback font when the resource root has none (a system font).
    std::vector<std::string> fallbackFontFiles;
    std::vector<std::string> laterResourceFolders;  // folders that may fill after the start
    bool decodePicturesAhead = false;               // see Resources::DecodeAhead
};

class Engine {
  public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // A new element, a root of the scene until it is given a parent.
    Element& CreateElement(std::string name = "New Element");
    const std::vector<std::unique_ptr<Element>>& roots() const { return _roots; }
    // The first element with this name anywhere in the scene (roots first, then depth first).
    Element* Find(std::string_view name) const;
    // Every element with this name, in no set order, from an index the engine keeps (no walk of the
    // tree); shown or hidden, but not those on their way out.
    std::vector<Element*> FindAll(const std::string& name) const;
    // Counts the changes to the tree's shape: an element made, renamed, moved, shown, hidden or
    // destroyed. Whoever reads the tree can read it again only when this moved.
    std::uint64_t treeChanges() const { return _treeChanges; }

    // Destroy: the element, its children and components go at the end of the frame (until then it is
    // still there, marked destroyed, and its routines no longer run). DestroyImmediate: at once.
    void Destroy(Element& element);
    void DestroyImmediate(Element& element);

    // One whole frame of dt seconds, except rendering.
    void Frame(float dt);

    // Pointer input in world (design) units from the screen centre, y up. Events are queued and
    // handled at the start of the next frame, in order.
    void PointerDown(Vector2 world);
    void PointerUp(Vector2 world);
    // Typed text, queued with the pointer events: UTF-8 text, Backspace and Enter, for the focused
    // text field (dropped when none has the focus).
    void TypeText(std::string utf8);
    void EraseText();
    void SubmitText();
    // The field typed text goes to, or nullptr. A home shows its keyboard (or starts its text input)
    // while there is one.
    TextField* FocusedTextField() const;
    void FocusTextField(TextField* field);
    // Pixel coordinates as a window reports them (origin top-left) to world units and back.
    Vector2 ScreenToWorld(Vector2 pixel) const;
    Vector2 WorldToScreen(Vector2 world) const;
    // The topmost element under a world point that takes taps (clipped by masks), or nullptr.
    Element* HitTest(Vector2 world) const;

    // Application lifecycle, forwarded to every component.
    void Pause();
    void Resume();
    void Quit();
    // The screen took a new size, safe area or density (a window resized, a phone turned): the new
    // metrics, then every component is told.
    void ChangeScreen(const Screen& changed);

    Time time;
    Random random;
    Screen screen;
    Camera camera;
    Application application;
    Vector2 gravity{0, -9.81f};

    Resources& resources() { return _resources; }
    // The files expected later have landed (a page's second package): the sprites, fonts and clips
    // asked for before they were there take their files, elements sized to such a sprite take its
    // size, and whatever was drawn without them is drawn again. Returns how many files arrived.
    int LaterFilesArrived();
    AudioBackend& audio() { return *_audio; }

    // Called by the scheduler internals and components; not for game code.
    void StartRoutine(Component& owner, Routine routine);
    void StopRoutines(Component& owner);
    Element* Resolve(std::uint32_t slot, std::uint32_t generation) const;

  private:
    friend class Element;
    struct Impl;
    void HandleInput();
    void HandlePointerDown(Vector2 world);
    void HandleTyping(const InputEvent& event);
    void HandlePointerUp(Vector2 world);
    void SendPointer(Element& target, bool down);
    Element* HitTestIn(Element& e, Vector2 world) const;
    void FixedSteps(float dt);
    void StartPending();
    void Updates(float dt);
    void RunRoutines();
    void ResumeRoutine(RoutineEntry& r);
    bool RoutineDue(RoutineEntry& r);
    void StopRoutineEntry(RoutineEntry& r);
    void FlushDestroyed();
    void CollectComponents(bool startedOnly);
    static void CollectActive(Element& e, std::vector<Component*>& out, bool startedOnly);
    static void CollectButtons(Element& e, std::vector<Button*>& out);
    static void ApplyArrivedSizes(Element& e);
    void ForEachComponent(const char* what, const std::function<void(Component&)>& call);
    std::unique_ptr<Impl> _impl;
    Resources _resources;
    std::unique_ptr<AudioBackend> _audio;
    std::vector<std::unique_ptr<Element>> _roots;
    std::uint64_t _treeChanges = 0;
};

}  // namespace engine
