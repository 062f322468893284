// One reel column: its strip laid out as a column of cells, scrolled down in the fixed step with a
// short upward wind-up at the start, and brought to rest with a chosen strip index in the centre row.
// The owner hears twice per spin: when the stop is fixed (gap still to travel, reel number) and when
// the reel has come to rest (reel number).
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "engine/component.hpp"
#include "engine/routine.hpp"
#include "game/rules/Play.hpp"

class Item;

class Reel : public engine::Component {
  public:
    static constexpr float ITEM_HEIGHT = 85.0f;
    static constexpr float ITEM_TIME = rules::ITEM_TIME;
    static constexpr float FULL_SPEED = ITEM_HEIGHT / ITEM_TIME;
    static constexpr float ACCELERATION = 2.0f * FULL_SPEED;
    static constexpr float APPROACH_SPEED = 2.0f * ITEM_HEIGHT;
    static constexpr float START_SPEED = -600.0f;
    static constexpr float RECYCLE_LINE = -2.0f * ITEM_HEIGHT;

    using BrokenCallback = std::function<void(int gap, int tag)>;
    using StoppedCallback = std::function<void(int tag)>;

    // Builds the column for reel number i from its strip, with strip index `shift` in the centre row.
    void InitReel(int i, std::span<const int> reel, int shift);
    void SetCallback(BrokenCallback reelBroken, StoppedCallback reelStopped);
    // At rest at once with strip index `shift` in the centre row (progress read again).
    void ShowAt(int shift);

    // Starts spinning after `delay` seconds (the stop request of a previous spin is dropped at once).
    void SpinReel(float delay);
    // After `delay` seconds, fixes the stop at strip index `index` and tells the broken callback.
    void StopReel(float delay, int index);

    // Pulses the cell of visible row adjust + 1 once; nothing while the reel spins.
    void RunEffect(int adjust);
    void StopEffect(int adjust);
    // The cell `adjust` rows from the centre shown lit and still; every cell back to rest.
    void ShowLit(int adjust);
    void StopEffects();

    // The motion step.
    void FixedUpdate(float dt) override;

    bool isSpinning = false;

    float speed() const { return _speed; }
    int stopAt() const { return _stopAt; }
    int index() const { return _index; }
    // Strip index shown in the centre row.
    int CentreIndex() const;
    // Cells in screen order from the bottom up; position 1 is the centre row at rest.
    const std::vector<Item*>& items() const { return _items; }

  private:
    engine::Routine StartReel(float delay);
    engine::Routine BreakReel(float delay, int index);
    int Distance() const;
    void ComeToRest();
    void MoveCells(float step);
    void Recycle();
    void SeatOnSlots();  // every cell on its rest slot, list position p at (p - 1) * ITEM_HEIGHT

    float _speed = 0.0f;
    int _index = 0;
    int _stopAt = -1;
    std::vector<Item*> _items;  // components of the reel element's child cells, which it owns
    BrokenCallback _reelBroken;
    StoppedCallback _reelStopped;
};
