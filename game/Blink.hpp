// Lays a glow sprite over its element and lets it pulse with the shared clock (a triangle wave of
// period 1 s, so every blink is in phase); holding a finger on the element hides the glow.
#pragma once

#include <string>

#include "engine/component.hpp"
#include "engine/element.hpp"

class Blink : public engine::Component {
  public:
    // Makes the overlay from the sprite at `sprite`; later calls do nothing.
    void StartBlink(const std::string& sprite);
    // Hides the glow until resumed.
    void PauseBlink();
    void ResumeBlick();

    void Update(float dt) override;
    void OnPointerDown() override;
    void OnPointerUp() override;

    engine::ElementHandle cover;  // the glow overlay, a child of the element
    bool isBlinking = false;
    bool isPaused = false;
    bool isSteady = false;  // reduced motion: the glow stays lit instead of pulsing

  private:
    void SetAlpha(float alpha);
};
