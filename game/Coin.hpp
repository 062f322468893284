// One falling coin on an element of its own: it drops from above the view at a random speed, spins,
// and destroys its element once it has fallen below the view.
#pragma once

#include "engine/component.hpp"

namespace engine {
class Element;
}

class Coin : public engine::Component {
  public:
    // Puts the coin on `view`, 50 units above `height` (half the fall area's height), at a random x
    // within `width`.
    void Drop(engine::Element* view, float height, float width);

    void Start() override;
    void Update(float dt) override;

    float speed() const { return _speed; }
    float rotation() const { return _rotation; }

  private:
    float _height = 0.0f;
    float _speed = 0.0f;
    float _rotation = 0.0f;
};
