// One symbol cell on a reel: which strip entry it shows, and its win pulse (the cell swells a little
// while the lit version of its symbol fades in over it and out again).
#pragma once

#include "engine/component.hpp"
#include "engine/element.hpp"

class Item : public engine::Component {
  public:
    void SetItem(int index, int type);
    int GetIndex() const { return _index; }
    int GetType() const { return _type; }

    // Starts the pulse for `times` periods, restarting one that runs.
    void RunEffect(int times);
    // Shows the lit symbol over the cell, still, until StopEffect (reduced motion).
    void ShowLit();
    // Ends the pulse at once; nothing happens on an idle cell.
    void StopEffect();

    void Update(float dt) override;

    float timerEffect() const { return _timerEffect; }
    engine::Element* cover() const { return _cover.Get(); }

    bool isRunningEffect = false;

  private:
    int _index = 0;
    int _type = 0;
    int _times = 1;
    bool _steady = false;
    float _period = 0.5f;
    float _baseScale = 1.0f;
    float _timerEffect = 0.0f;
    engine::ElementHandle _cover;  // the lit overlay while a pulse runs
};
