// Lays a sprite over its element and fades it in and out for `times` cycles of `duration` seconds.
#pragma once

#include <string>

#include "engine/component.hpp"
#include "engine/element.hpp"

class Effect : public engine::Component {
  public:
    void runEffect(const std::string& file);
    // Ends the fade: the element goes to the top of its siblings, its children are detached and the
    // overlay is destroyed.
    void stopEffect();

    void Update(float dt) override;

    engine::ElementHandle cover;
    float timer = 0.0f;
    float duration = 2.0f;
    int times = 1;
    bool isRunningEffect = false;
};
