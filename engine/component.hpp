// Components: behaviour attached to an element, called by the engine at the usual moments.
#pragma once

#include "engine/routine.hpp"

namespace engine {

class Element;
class Engine;

class Component {
public:
    virtual ~Component() = default;

    Element& element() const { return *_element; }
    Engine& engine() const;

    // Lifecycle. Awake runs when the component is added; OnEnable after it (and whenever the element
    // becomes active again); Start once, before the component's first Update.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update(float /*dt*/) {}
    virtual void FixedUpdate(float /*dt*/) {}
    virtual void OnDestroy() {}
    // Pointer events on the element (or its nearest ancestor holding components) under the pointer.
    virtual void OnPointerDown() {}
    virtual void OnPointerUp() {}
    // The application went to the background (true) or came back (false).
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    // The engine's screen has new metrics; what is laid out from them is laid out again.
    virtual void OnScreenChange() {}

    // Starts a routine owned by this component; its first step runs before this call returns.
    void StartRoutine(Routine routine);
    // Cancels every routine this component owns.
    void StopAllRoutines();

    bool started() const { return _started; }

private:
    friend class Element;
    friend class Engine;
    Element* _element = nullptr;
    bool _started = false;
};

}  // namespace engine
