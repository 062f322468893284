// Keys act through the screen: a key's action is a tap at the centre of its on-screen button, so
// whatever would stop a finger there (a popup, an ad, a disabled button) stops the key as well.
// Back is the phone's back button: a tap on the close button of the topmost popup or dialog (a
// dialog's dismissing one); with nothing open it does nothing.
#pragma once

#include "app/core/KeyBindings.hpp"

namespace engine {
class Engine;
class Element;
}  // namespace engine

class ButtonPresser {
  public:
    explicit ButtonPresser(engine::Engine& engine) : _engine(engine) {}

    // Queues the tap for the next frame; false when the action has no button on the screen now.
    bool Press(KeyAction action);

  private:
    engine::Element* MachineButton(KeyAction action) const;
    engine::Element* BackButton() const;
    void TapOn(const engine::Element& button);

    engine::Engine& _engine;
};
