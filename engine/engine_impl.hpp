// The engine's private state, shared by its own sources (engine.cpp, element.cpp, button.cpp).
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/element.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/routine.hpp"

namespace engine {

// Runs a callback of game code; whatever escapes it is logged and the caller carries on.
template <class F>
bool Guarded(const char* what, const std::string& where, F&& callback) {
    try {
        callback();
        return true;
    } catch (const std::exception& e) {
        LogError(std::string(what) + " on '" + where + "' failed: " + e.what());
    } catch (...) {
        LogError(std::string(what) + " on '" + where + "' failed with an unknown exception");
    }
    return false;
}

struct RoutineEntry {
    Component* owner = nullptr;
    Routine::Handle handle{};
    std::uint64_t suspendFrame = 0;  // frame in which it last suspended; resumes in a later one
    double wakeTime = 0.0;
    bool running = false;  // being resumed right now: its frame must not be destroyed yet
    bool cancelled = false;
};

// Input in the order it came: a pointer going down or up, or typing for the focused text field.
struct InputEvent {
    enum class Kind { PointerDown, PointerUp, Text, Erase, Submit };
    Kind kind = Kind::PointerDown;
    Vector2 world;
    std::string text;
};

struct Engine::Impl {
    struct Slot {
        Element* element = nullptr;
        std::uint32_t generation = 0;
    };
    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeSlots;

    std::vector<std::unique_ptr<RoutineEntry>> routines;
    bool inRoutinePass = false;

    // While game code runs (a frame, a routine step, a click) freed elements wait here, so that the
    // code that asked for the destruction never returns into freed memory.
    int callbackDepth = 0;
    std::vector<std::unique_ptr<Element>> graveyard;

    std::vector<ElementHandle> pendingDestroy;
    std::vector<InputEvent> inputEvents;
    ElementHandle focusedField;  // the element whose TextField takes typed text
    ElementHandle pressedButton;
    ElementHandle pointerTarget;

    double fixedAccumulator = 0.0;

    // Reused between frames so that a frame allocates nothing once warm.
    std::vector<Component*> componentSnapshot;
    std::vector<Component*> updateSnapshot;
    std::vector<Button*> buttonSnapshot;

    // Every element under its name, kept as elements are made, renamed and released.
    std::unordered_map<std::string, std::vector<Element*>> named;

    void Name(Element* element, const std::string& name) { named[name].push_back(element); }
    void Unname(Element* element, const std::string& name) {
        const auto it = named.find(name);
        if (it == named.end()) return;
        auto& elements = it->second;
        elements.erase(std::remove(elements.begin(), elements.end(), element), elements.end());
        if (elements.empty()) named.erase(it);
    }

    void Release(std::uint32_t slot, std::uint32_t generation) {
        if (slot >= slots.size() || slots[slot].generation != generation || !slots[slot].element) return;
        Unname(slots[slot].element, slots[slot].element->name());
        slots[slot].element = nullptr;
        ++slots[slot].generation;
        freeSlots.push_back(slot);
    }
};

}  // namespace engine
