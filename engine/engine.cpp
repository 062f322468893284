/*
 * Runs the scene frame by frame: it plays queued input, calls component callbacks, resumes
 * routines and takes elements apart. Callbacks may create, hide or destroy elements while a pass
 * is under way, so the passes walk collected lists of pointers and skip what has since been marked
 * destroyed. An element cut from the tree waits in the graveyard until callbackDepth is back at
 * zero, which keeps those pointers readable. References kept for longer are slot and generation
 * handles, which Resolve turns into an element or nullptr. Destroy only marks and queues;
 * DestroyImmediate does the teardown, and FlushDestroyed leads from one to the other.
 */
#include "engine/engine.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/engine_impl.hpp"
#include "engine/log.hpp"
#include "engine/text_field.hpp"

namespace engine {
namespace {

// Accepts a fixed step when the accumulator is short of it by no more than float rounding of frame times.
constexpr double FIXED_STEP_TOLERANCE = 1e-6;
// Routine wake-ups forgive the same rounding, so 30 frames of 1/60 s end a 0.5 s wait.
constexpr double WAKE_TOLERANCE = 1e-6;

// The process id goes into the upper 32 bits, so two processes that read identical clocks still
// get different seeds.
std::uint64_t SeedFromClock() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
    return static_cast<std::uint64_t>(now) ^ (static_cast<std::uint64_t>(wall) << 1) ^
           (static_cast<std::uint64_t>(getpid()) << 32);
}

// Lists the element itself first and a parent before its children, which is also the order in
// which DestroyImmediate calls OnDestroy.
void CollectSubtree(Element& e, std::vector<Element*>& out) {
    out.push_back(&e);
    for (const auto& child : e.children()) CollectSubtree(*child, out);
}

}  // namespace

Engine::Engine(EngineOptions options)
    : _impl(std::make_unique<Impl>()), _resources(options.resourceRoot, options.fallbackFontFiles), _audio(std::move(options.audio)) {
    // The optional is tested, not its value, so a given seed of 0 is used as it stands.
    random.Seed(options.seed ? *options.seed : SeedFromClock());
    if (!_audio) _audio = std::make_unique<SilentAudio>();
    for (auto& folder : options.laterResourceFolders) _resources.ExpectLater(std::move(folder));
    if (options.decodePicturesAhead) _resources.DecodeAhead();
    // The clock is handed over as the address of time.time. It holds because Engine cannot be
    // copied and because time, declared before _audio, outlives it.
    if (auto* silent = dynamic_cast<SilentAudio*>(_audio.get())) silent->SetClock(&time.time);
}

Engine::~Engine() {
    // Holding the depth above zero stops each DestroyImmediate below from emptying the graveyard,
    // so component owners stay in memory until the last routine frames are gone.
    ++_impl->callbackDepth;
    while (!_roots.empty()) DestroyImmediate(*_roots.back());
    for (auto& r : _impl->routines)
        if (r->handle) r->handle.destroy();
    _impl->routines.clear();
    --_impl->callbackDepth;
    _impl->graveyard.clear();
}

// Takes a freed slot when there is one, otherwise adds a slot, and files the element under its
// slot and its name before it joins the roots.
Element& Engine::CreateElement(std::string name) {
    auto& impl = *_impl;
    std::uint32_t slot;
    if (!impl.freeSlots.empty()) {
        slot = impl.freeSlots.back();
        impl.freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(impl.slots.size());
        // A fresh slot starts at generation 1, so a handle with generation 0 finds nothing in it.
        impl.slots.push_back({nullptr, 1});
    }
    auto element = std::make_unique<Element>(*this, std::move(name), slot, impl.slots[slot].generation);
    impl.slots[slot].element = element.get();
    impl.Name(element.get(), element->name());
    _roots.push_back(std::move(element));
    ++_treeChanges;
    // The element lives on the heap, so this reference survives growth of _roots; it ends when the
    // element is destroyed.
    return *_roots.back();
}

// An element marked by Destroy still resolves until DestroyImmediate releases its slot, so callers
// that care must also check IsDestroyed.
Element* Engine::Resolve(std::uint32_t slot, std::uint32_t generation) const {
    const auto& slots = _impl->slots;
    if (slot >= slots.size() || slots[slot].generation != generation) return nullptr;
    return slots[slot].element;
}

std::vector<Element*> Engine::FindAll(const std::string& name) const {
    std::vector<Element*> found;
    const auto it = _impl->named.find(name);
    if (it == _impl->named.end()) return found;
    // Destroy leaves the name index alone, so elements waiting for the end of the frame are still
    // listed here and have to be filtered out.
    for (Element* e : it->second)
        if (!e->IsDestroyed()) found.push_back(e);
    return found;
}

Element* Engine::Find(std::string_view name) const {
    for (const auto& root : _roots)
        if (!root->IsDestroyed() && root->name() == name) return root.get();
    for (const auto& root : _roots)
        if (!root->IsDestroyed())
            if (Element* found = root->Find(name)) return found;
    return nullptr;
}

// ---- destruction ----

void Engine::Destroy(Element& element) {
    if (element.IsDestroyed()) return;
    // The whole subtree is marked now, so the remaining passes of this frame skip the children
    // too. OnDestroy is not called until DestroyImmediate.
    std::vector<Element*> subtree;
    CollectSubtree(element, subtree);
    for (Element* e : subtree) {
        e->_destroyed = true;
        for (const auto& c : e->_components) StopRoutines(*c);
    }
    // A handle is queued, not a pointer: if DestroyImmediate takes the element before the frame
    // ends, the handle resolves to nullptr and the flush passes over it.
    _impl->pendingDestroy.push_back(element.handle());
    ++_treeChanges;
}

// Marks the subtree, releases its slots, calls OnDestroy on its components and only then cuts the
// top element from the tree. Outside any callback the element is freed before this returns, so the
// reference passed in must not be used afterwards.
void Engine::DestroyImmediate(Element& element) {
    auto& impl = *_impl;
    if (Resolve(element._slot, element._generation) != &element) return;  // already on its way out
    ++_treeChanges;
    std::vector<Element*> subtree;
    CollectSubtree(element, subtree);
    std::vector<Component*> components;
    for (Element* e : subtree) {
        e->_destroyed = true;
        for (const auto& c : e->_components) {
            StopRoutines(*c);
            components.push_back(c.get());
        }
        // Every slot is released before the first OnDestroy runs. A callback that destroys another
        // element of this subtree therefore fails the Resolve test above and returns.
        impl.Release(e->_slot, e->_generation);
    }
    ++impl.callbackDepth;
    for (Component* c : components) Guarded("OnDestroy", c->element().name(), [c] { c->OnDestroy(); });
    for (Component* c : components) StopRoutines(*c);  // any that OnDestroy started

    // The list is looked up and searched after the callbacks, since OnDestroy may have added or
    // removed siblings; an index taken earlier could be stale.
    auto& siblings = element._parent ? element._parent->_children : _roots;
    auto it =
        std::find_if(siblings.begin(), siblings.end(), [&](const auto& e) { return e.get() == &element; });
    if (it != siblings.end()) {
        // Moving the top element is enough, because it owns its descendants. They stay alive for a
        // caller that may itself be one of their components.
        impl.graveyard.push_back(std::move(*it));
        siblings.erase(it);
    }
    --impl.callbackDepth;
    if (impl.callbackDepth == 0) impl.graveyard.clear();
}

// ---- routines ----

void Engine::StartRoutine(Component& owner, Routine routine) {
    if (!routine) return;
    if (owner._element->IsDestroyed()) return;  // dropped with its frame: the owner is going
    auto entry = std::make_unique<RoutineEntry>();
    entry->owner = &owner;
    entry->handle = routine.Release();
    // The vector may reallocate when the first step starts further routines, but the entry is on
    // the heap and keeps its address.
    RoutineEntry& ref = *entry;
    _impl->routines.push_back(std::move(entry));
    // The first step runs right here, inside the caller. The entry is already listed, so a
    // StopRoutines call made during that step finds it.
    ResumeRoutine(ref);
}

// Entries are cancelled but not erased, because RunRoutines may be walking the same vector by
// index.
void Engine::StopRoutines(Component& owner) {
    for (auto& r : _impl->routines) {
        if (r->owner != &owner || !r->handle || r->cancelled) continue;
        r->cancelled = true;
        // A coroutine cannot have its frame destroyed while it executes. One that stops itself is
        // only flagged, and ResumeRoutine destroys the frame once control is back.
        if (!r->running) {
            r->handle.destroy();
            r->handle = {};
        }
    }
}

void Engine::ResumeRoutine(RoutineEntry& r) {
    auto& impl = *_impl;
    // The routine may destroy its own element; the raised depth keeps the owner in memory for the
    // log messages below.
    ++impl.callbackDepth;
    r.running = true;
    r.handle.resume();
    r.running = false;
    auto& promise = r.handle.promise();
    if (promise.exception) {
        try {
            std::rethrow_exception(promise.exception);
        } catch (const std::exception& e) {
            LogError("routine on '" + r.owner->element().name() + "' failed: " + e.what());
        } catch (...) {
            LogError("routine on '" + r.owner->element().name() + "' failed with an unknown exception");
        }
        promise.exception = nullptr;
        r.cancelled = true;
    }
    // Finished, failed and cancelled routines end alike: the frame is destroyed and the empty
    // handle marks the entry for removal by RunRoutines.
    if (r.cancelled || r.handle.done()) {
        r.handle.destroy();
        r.handle = {};
        r.cancelled = true;
    } else {
        // Noting the frame keeps a routine from running twice in one frame. One that suspends
        // during Update of frame 10 is first due in frame 11.
        r.suspendFrame = time.frameCount;
        // The wait counts from the frame's time value: suspended at 2.0 with a wait of 0.5, it
        // wakes in the first frame whose time reaches 2.5.
        if (promise.waitKind == Routine::WaitKind::Seconds) r.wakeTime = time.time + promise.waitSeconds;
    }
    --impl.callbackDepth;
    if (impl.callbackDepth == 0) impl.graveyard.clear();
}

bool Engine::RoutineDue(RoutineEntry& r) {
    if (r.suspendFrame >= time.frameCount) return false;
    auto& promise = r.handle.promise();
    switch (promise.waitKind) {
        case Routine::WaitKind::Seconds:
            return time.time + WAKE_TOLERANCE >= r.wakeTime;
        case Routine::WaitKind::Until: {
            // An empty condition counts as met. A condition that fails under Guarded ends its
            // routine, so it is not tried again each frame.
            bool done = false;
            const bool ok = Guarded("WaitUntil", r.owner->element().name(),
                                    [&] { done = !promise.until || promise.until(); });
            if (!ok) StopRoutineEntry(r);
            return ok && done;
        }
        default:
            return true;
    }
}

void Engine::StopRoutineEntry(RoutineEntry& r) {
    r.cancelled = true;
    if (r.handle && !r.running) {
        r.handle.destroy();
        r.handle = {};
    }
}

void Engine::RunRoutines() {
    auto& routines = _impl->routines;
    const std::size_t count = routines.size();  // routines started in this pass already ran their first step
    // Indexing is needed because a resumed routine may start others, and that push_back would
    // invalidate iterators.
    for (std::size_t i = 0; i < count; ++i) {
        RoutineEntry& r = *routines[i];
        if (!r.handle || r.cancelled) continue;
        // RoutineDue can run a condition supplied by game code, which may cancel this entry, so
        // the handle and flag are read again before resuming.
        if (RoutineDue(r) && r.handle && !r.cancelled) ResumeRoutine(r);
    }
    // Entries are erased only here, after the pass, when no index into the vector is in use.
    std::erase_if(routines, [](const auto& r) { return !r->handle; });
}

// ---- the frame ----

void Engine::CollectComponents(bool startedOnly) {
    // One shared buffer, overwritten by each call. A pass that may trigger another collection must
    // copy it first.
    auto& out = _impl->componentSnapshot;
    out.clear();
    for (const auto& root : _roots) CollectActive(*root, out, startedOnly);
}

void Engine::CollectActive(Element& e, std::vector<Component*>& out, bool startedOnly) {
    // A hidden or destroyed element cuts off its whole branch, whatever the state of its children.
    if (!e._active || e._destroyed) return;
    for (const auto& c : e._components)
        if (!startedOnly || c->_started) out.push_back(c.get());
    for (const auto& child : e._children) CollectActive(*child, out, startedOnly);
}

void Engine::StartPending() {
    // Components on hidden elements are not collected, so their Start waits for the first frame in
    // which they are shown.
    CollectComponents(false);
    const std::vector<Component*> pending = [this] {
        std::vector<Component*> v;
        for (Component* c : _impl->componentSnapshot)
            if (!c->_started) v.push_back(c);
        return v;
    }();
    // The list was fixed beforehand: a component added by one of these Start calls gets its own
    // Start, and its first Update, next frame at the earliest.
    for (Component* c : pending) {
        if (c->element().IsDestroyed() || c->_started) continue;
        // Set before the call, so a Start that fails is not repeated in the next frame.
        c->_started = true;
        Guarded("Start", c->element().name(), [c] { c->Start(); });
    }
}

// Banks frame time and spends it in whole steps. With a step of 0.02, a frame of 0.05 s runs two
// steps and leaves 0.01; another such frame makes 0.06 and runs three.
void Engine::FixedSteps(float dt) {
    auto& impl = *_impl;
    const double step = time.fixedDeltaTime;
    // A step of zero or less would never use up the accumulator, and the loop below would not end.
    if (step <= 0) return;
    impl.fixedAccumulator += dt;
    int steps = 0;
    bool collected = false;
    while (impl.fixedAccumulator + FIXED_STEP_TOLERANCE >= step) {
        if (steps == time.maxFixedStepsPerFrame) {
            // Keeps only the part below one step. With a step of 0.02 and a cap of 50, a 3 s stall
            // simulates 1 s and drops nearly all of the other 2 s.
            impl.fixedAccumulator = std::fmod(impl.fixedAccumulator, step);  // give up catching up
            break;
        }
        // The tolerance can admit a step slightly early: 0.0199995 - 0.02 would leave a negative
        // remainder, so it is clamped to 0.
        impl.fixedAccumulator = std::max(0.0, impl.fixedAccumulator - step);
        ++steps;
        // Fixed steps start nothing new, and what a step destroys is skipped below: one snapshot serves all.
        if (!collected) CollectComponents(true);
        collected = true;
        for (Component* c : impl.componentSnapshot) {
            if (c->element().IsDestroyed()) continue;
            Guarded("FixedUpdate", c->element().name(),
                    [c, step] { c->FixedUpdate(static_cast<float>(step)); });
        }
    }
}

void Engine::Updates(float dt) {
    auto& impl = *_impl;
    // Collected afresh after StartPending, so components started a moment ago get their first
    // Update in the same frame.
    CollectComponents(true);
    std::vector<Component*>& snapshot = impl.componentSnapshot;
    // Update may start new components or destroy; iterate a private copy of the pointers.
    impl.updateSnapshot.assign(snapshot.begin(), snapshot.end());
    for (Component* c : impl.updateSnapshot) {
        if (c->element().IsDestroyed()) continue;
        Guarded("Update", c->element().name(), [c, dt] { c->Update(dt); });
    }
    // Buttons are gathered after the updates, so those hidden or destroyed by an Update are not
    // stepped.
    impl.buttonSnapshot.clear();
    for (const auto& root : _roots) CollectButtons(*root, impl.buttonSnapshot);
    for (Button* b : impl.buttonSnapshot) b->Step(dt);
}

void Engine::CollectButtons(Element& e, std::vector<Button*>& out) {
    if (!e._active || e._destroyed) return;
    if (e._button) out.push_back(e._button.get());
    for (const auto& child : e._children) CollectButtons(*child, out);
}

void Engine::FlushDestroyed() {
    auto& pending = _impl->pendingDestroy;
    // OnDestroy may call Destroy and queue more. Each batch is swapped out before it is walked,
    // and the loop repeats until nothing is pending.
    while (!pending.empty()) {
        std::vector<ElementHandle> batch;
        batch.swap(pending);
        for (const ElementHandle& h : batch)
            if (Element* e = h.Get()) DestroyImmediate(*e);
    }
}

void Engine::Frame(float dt) {
    auto& impl = *_impl;
    // Held for the whole frame, so elements destroyed at any point stay readable to the passes
    // that still hold their pointers.
    ++impl.callbackDepth;
    time.deltaTime = dt;
    time.time += dt;
    // Raised before any callback, so a routine started before the first frame, with suspendFrame
    // 0, can be due in frame 1.
    ++time.frameCount;
    HandleInput();
    FixedSteps(dt);
    // Coming after the fixed steps, this gives a new component Start and Update in this frame but
    // no FixedUpdate before the next.
    StartPending();
    Updates(dt);
    RunRoutines();
    FlushDestroyed();
    --impl.callbackDepth;
    if (impl.callbackDepth == 0) impl.graveyard.clear();
}

// ---- input ----

void Engine::PointerDown(Vector2 world) {
    // Only the point is stored; the hit test runs when the event is handled, against the scene as
    // it is then.
    _impl->inputEvents.push_back({InputEvent::Kind::PointerDown, world, {}});
}
void Engine::PointerUp(Vector2 world) {
    _impl->inputEvents.push_back({InputEvent::Kind::PointerUp, world, {}});
}
void Engine::TypeText(std::string utf8) {
    _impl->inputEvents.push_back({InputEvent::Kind::Text, {}, std::move(utf8)});
}
void Engine::EraseText() {
    _impl->inputEvents.push_back({InputEvent::Kind::Erase, {}, {}});
}
void Engine::SubmitText() {
    _impl->inputEvents.push_back({InputEvent::Kind::Submit, {}, {}});
}

TextField* Engine::FocusedTextField() const {
    Element* field = _impl->focusedField.Get();
    // A hidden or destroyed ancestor also silences the field. The stored focus is not cleared
    // here, so a field that is shown again can still have it.
    for (Element* e = field; e; e = e->parent())
        if (e->IsDestroyed() || !e->activeSelf()) return nullptr;
    return field ? field->GetComponent<TextField>() : nullptr;
}

void Engine::FocusTextField(TextField* field) {
    _impl->focusedField = field ? field->element().handle() : ElementHandle{};
}

// Moves the origin to the centre and turns y upwards. On a 1280 x 2272 screen with
// orthographicSize 568 there are 2 pixels per unit, so pixel (0, 0) becomes (-320, 568).
Vector2 Engine::ScreenToWorld(Vector2 pixel) const {
    const float ppu = camera.PixelsPerUnit(screen);
    return {(pixel.x - screen.width / 2.0f) / ppu, (screen.height / 2.0f - pixel.y) / ppu};
}

Vector2 Engine::WorldToScreen(Vector2 world) const {
    const float ppu = camera.PixelsPerUnit(screen);
    return {screen.width / 2.0f + world.x * ppu, screen.height / 2.0f - world.y * ppu};
}

Element* Engine::HitTest(Vector2 world) const {
    // Goes from the last root to the first, and HitTestIn does the same with children, so later
    // siblings count as lying on top.
    for (auto it = _roots.rbegin(); it != _roots.rend(); ++it)
        if (Element* hit = HitTestIn(**it, world)) return hit;
    return nullptr;
}

Element* Engine::HitTestIn(Element& e, Vector2 world) const {
    if (!e._active || e._destroyed) return nullptr;
    const bool inside = e.WorldRect().Contains(world);
    // Children are tried before the element itself and may lie outside its rectangle, unless it is
    // a mask that the point misses.
    if (!e.mask || inside)
        for (auto it = e._children.rbegin(); it != e._children.rend(); ++it)
            if (Element* hit = HitTestIn(**it, world)) return hit;
    if (!inside) return nullptr;
    // Without an enabled image or text that accepts raycasts, the element lets the point through
    // to whatever lies behind it.
    if (e._image && e._image->enabled && e._image->raycastTarget) return &e;
    if (e._text && e._text->enabled && e._text->raycastTarget) return &e;
    return nullptr;
}

void Engine::HandleInput() {
    auto& impl = *_impl;
    if (impl.inputEvents.empty()) return;
    std::vector<InputEvent> events;
    // Swapped out first, so input queued by a handler waits for the next frame and does not
    // disturb this loop.
    events.swap(impl.inputEvents);
    for (const InputEvent& event : events) {
        switch (event.kind) {
            case InputEvent::Kind::PointerDown:
                HandlePointerDown(event.world);
                break;
            case InputEvent::Kind::PointerUp:
                HandlePointerUp(event.world);
                break;
            default:
                HandleTyping(event);
        }
    }
}

void Engine::HandleTyping(const InputEvent& event) {
    // Looked up for each event, so text queued after a tap goes to the field which that tap
    // focused.
    TextField* field = FocusedTextField();
    if (!field) return;
    Guarded("Typing", field->element().name(), [&] {
        if (event.kind == InputEvent::Kind::Text)
            field->Insert(event.text);
        else if (event.kind == InputEvent::Kind::Erase)
            field->EraseLast();
        else
            field->Submit();
    });
}

namespace {

// Climbs from the hit element to the nearest one with a button, so a tap on a label inside a
// button counts for the button.
Element* WithButton(Element* e) {
    while (e && !e->button()) e = e->parent();
    return e;
}

Element* WithComponents(Element* e) {
    while (e && e->components().empty()) e = e->parent();
    return e;
}

}  // namespace

void Engine::HandlePointerDown(Vector2 world) {
    auto& impl = *_impl;
    Element* hit = HitTest(world);
    Element* target = WithComponents(hit);
    // A tap anywhere but on the focused field takes its focus; a field tapped takes it itself.
    if (!target || target != impl.focusedField.Get()) impl.focusedField = {};
    // Remembered so that the release is reported to the same element, wherever the pointer is by
    // then.
    impl.pointerTarget = target ? target->handle() : ElementHandle{};
    Element* buttonOwner = WithButton(hit);
    // Only the nearest button is considered: if it is not interactable, the press does not pass to
    // a button further up.
    if (buttonOwner && buttonOwner->button()->interactable) {
        buttonOwner->button()->_pressed = true;
        impl.pressedButton = buttonOwner->handle();
    } else {
        impl.pressedButton = {};
    }
    // Sent last, so a field that takes the focus in OnPointerDown does not lose it to the clearing
    // above.
    if (target) SendPointer(*target, true);
}

void Engine::HandlePointerUp(Vector2 world) {
    auto& impl = *_impl;
    if (Element* target = impl.pointerTarget.Get()) SendPointer(*target, false);
    impl.pointerTarget = {};
    // Resolved after OnPointerUp has run, since that callback may have destroyed the button's
    // element.
    Element* pressed = impl.pressedButton.Get();
    impl.pressedButton = {};
    if (!pressed) return;
    pressed->button()->_pressed = false;
    // A click needs the release to land on the button that was pressed; sliding off before letting
    // go cancels it.
    Element* hit = pressed->IsDestroyed() ? nullptr : WithButton(HitTest(world));
    if (hit == pressed && pressed->button()->interactable) pressed->button()->Click();
}

void Engine::SendPointer(Element& target, bool down) {
    // Copied because a callback may add components to the target and so change the list being
    // walked.
    std::vector<Component*> components;
    for (const auto& c : target._components) components.push_back(c.get());
    for (Component* c : components) {
        // All of these components belong to the target, so once it is destroyed none of the rest
        // are called.
        if (c->element().IsDestroyed()) break;
        if (down)
            Guarded("OnPointerDown", target.name(), [c] { c->OnPointerDown(); });
        else
            Guarded("OnPointerUp", target.name(), [c] { c->OnPointerUp(); });
    }
}

// ---- application ----

void Engine::ForEachComponent(const char* what, const std::function<void(Component&)>& call) {
    auto& impl = *_impl;
    ++impl.callbackDepth;
    // A separate list, because a component may call Quit or ChangeScreen from FixedUpdate while
    // the shared snapshot is being walked.
    std::vector<Component*> all;
    // Components that have not started yet are told too; those on hidden elements are not.
    for (const auto& root : _roots) CollectActive(*root, all, false);
    for (Component* c : all) {
        if (c->element().IsDestroyed()) continue;
        Guarded(what, c->element().name(), [&] { call(*c); });
    }
    --impl.callbackDepth;
    if (impl.callbackDepth == 0) impl.graveyard.clear();
}

void Engine::Pause() {
    if (application.paused) return;
    // Set before the callbacks, so a component that calls Pause again from its handler returns at
    // once.
    application.paused = true;
    _audio->SetPaused(true);
    ForEachComponent("OnApplicationPause", [](Component& c) { c.OnApplicationPause(true); });
}

void Engine::Resume() {
    if (!application.paused) return;
    application.paused = false;
    _audio->SetPaused(false);
    ForEachComponent("OnApplicationPause", [](Component& c) { c.OnApplicationPause(false); });
}

int Engine::LaterFilesArrived() {
    const int arrived = _resources.LookForLaterFiles();
    if (arrived > 0)
        for (auto& root : _roots) ApplyArrivedSizes(*root);
    return arrived;
}

// Only an element still at the empty size its waiting sprite gave: one sized since keeps its size.
void Engine::ApplyArrivedSizes(Element& e) {
    if (e._nativeSizeAwaited) {
        if (e.size == Vector2{0, 0})
            e.SetNativeSize();
        else
            e._nativeSizeAwaited = false;
    }
    // There is no test for visibility, so hidden elements take their arrived sizes as well.
    for (auto& child : e._children) ApplyArrivedSizes(*child);
}

void Engine::ChangeScreen(const Screen& changed) {
    if (changed == screen) return;
    // Stored before the callbacks, which can then read the new metrics from the engine.
    screen = changed;
    ForEachComponent("OnScreenChange", [](Component& c) { c.OnScreenChange(); });
}

void Engine::Quit() {
    if (application.quitRequested) return;
    // Only records the request and tells the components, once; nothing here stops the frames.
    application.quitRequested = true;
    ForEachComponent("OnApplicationQuit", [](Component& c) { c.OnApplicationQuit(); });
}

}  // namespace engine
