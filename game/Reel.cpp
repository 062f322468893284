#include "game/Reel.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/engine.hpp"
#include "game/Item.hpp"

namespace {

// Speed toward a target, changing by at most maxDelta.
float TowardSpeed(float speed, float target, float maxDelta) {
    if (std::fabs(target - speed) <= maxDelta) return target;
    return target - speed >= 0.0f ? speed + maxDelta : speed - maxDelta;
}

// Position toward a target by at most maxStep; a negative step moves away from it without limit.
engine::Vector2 TowardPosition(engine::Vector2 from, engine::Vector2 to, float maxStep) {
    const engine::Vector2 delta = to - from;
    const float squared = delta.SqrMagnitude();
    if (squared == 0.0f || (maxStep >= 0.0f && squared <= maxStep * maxStep)) return to;
    const float distance = std::sqrt(squared);
    return from + delta * (maxStep / distance);
}

}  // namespace

void Reel::InitReel(int i, std::span<const int> reel, int shift) {
    _index = i;
    _items.clear();
    const int length = static_cast<int>(reel.size());
    _items.reserve(reel.size());
    for (int k = 0; k < length; ++k) {
        const int idx = (shift - 1 + k + length) % length;
        engine::Element& cell = engine().CreateElement(element().name() + "_" + std::to_string(idx));
        Item& item = cell.AddComponent<Item>();
        item.SetItem(idx, reel[idx]);
        engine::Image& image = cell.AddImage();
        image.sprite = engine().resources().LoadSprite("Images/item_" + std::to_string(reel[idx]));
        cell.SetNativeSize();
        cell.SetParent(&element());
        cell.localPosition = {0.0f, static_cast<float>(k - 1) * ITEM_HEIGHT};
        _items.push_back(&item);
    }
}

void Reel::ShowAt(int shift) {
    const auto centre = std::find_if(_items.begin(), _items.end(),
                                     [shift](const Item* item) { return item->GetIndex() == shift; });
    if (centre == _items.end()) return;
    // The cells keep their strip order; the one below the centre goes to the bottom.
    const auto count = static_cast<std::ptrdiff_t>(_items.size());
    std::rotate(_items.begin(), _items.begin() + (centre - _items.begin() - 1 + count) % count, _items.end());
    StopAllRoutines();
    isSpinning = false;
    _speed = 0.0f;
    _stopAt = -1;
    StopEffects();
    SeatOnSlots();
}

void Reel::SetCallback(BrokenCallback reelBroken, StoppedCallback reelStopped) {
    _reelBroken = std::move(reelBroken);
    _reelStopped = std::move(reelStopped);
}

void Reel::SpinReel(float delay) {
    _stopAt = -1;
    StartRoutine(StartReel(delay));
}

void Reel::StopReel(float delay, int index) {
    StartRoutine(BreakReel(delay, index));
}

engine::Routine Reel::StartReel(float delay) {
    co_await engine::WaitSeconds{delay};
    StopEffect(0);
    isSpinning = true;
    _speed = START_SPEED;
}

engine::Routine Reel::BreakReel(float delay, int index) {
    co_await engine::WaitSeconds{delay};
    _stopAt = index;
    if (_reelBroken) {
        const int count = static_cast<int>(_items.size());
        _reelBroken((index + count - CentreIndex()) % count, _index);
    }
}

void Reel::RunEffect(int adjust) {
    if (isSpinning) return;
    _items[adjust + 1]->RunEffect(1);
}

void Reel::StopEffect(int adjust) {
    _items[adjust + 1]->StopEffect();
}

void Reel::ShowLit(int adjust) {
    if (isSpinning) return;
    _items[adjust + 1]->ShowLit();
}

void Reel::StopEffects() {
    for (int adjust = -1; adjust <= 1; ++adjust) StopEffect(adjust);
}

int Reel::CentreIndex() const {
    return _items[1]->GetIndex();
}

int Reel::Distance() const {
    const int count = static_cast<int>(_items.size());
    if (_stopAt < 0) return count;
    return (_stopAt + count - CentreIndex()) % count;
}

void Reel::FixedUpdate(float dt) {
    if (!isSpinning) return;
    const int d = Distance();
    const float maxDelta = dt * ACCELERATION;
    if (d == 0) {
        ComeToRest();
        return;
    }
    _speed = TowardSpeed(_speed, d <= 2 ? APPROACH_SPEED : FULL_SPEED, maxDelta);
    MoveCells(dt * _speed);
    Recycle();
}

void Reel::ComeToRest() {
    SeatOnSlots();
    isSpinning = false;
    _stopAt = -1;
    if (_reelStopped) _reelStopped(_index);
}

void Reel::MoveCells(float step) {
    for (std::size_t p = 0; p < _items.size(); ++p) {
        engine::Element& cell = _items[p]->element();
        const engine::Vector2 target{cell.localPosition.x, (static_cast<float>(p) - 2.0f) * ITEM_HEIGHT};
        cell.localPosition = TowardPosition(cell.localPosition, target, step);
    }
}

// The bottom cell, once it has gone a row below the window, moves to the top of the column. It gets
// there by landing exactly on its target, at which moment every cell stands exactly on the slot below
// its own; the column is then re-seated on its exact row slots (the recycled cell at the last cell's
// y + 85). In exact arithmetic that changes nothing, but it keeps single-precision rounding from
// piling up, which would otherwise cost some rows a seventh step (a slower reel than one row per
// ITEM_TIME) and leave the rest step a small jump to make.
void Reel::Recycle() {
    if (_items.front()->element().localPosition.y > RECYCLE_LINE) return;
    std::rotate(_items.begin(), _items.begin() + 1, _items.end());
    SeatOnSlots();
}

void Reel::SeatOnSlots() {
    for (std::size_t p = 0; p < _items.size(); ++p) {
        engine::Element& cell = _items[p]->element();
        cell.localPosition = {cell.localPosition.x, (static_cast<float>(p) - 1.0f) * ITEM_HEIGHT};
    }
}
