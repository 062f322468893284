// Routines: C++20 coroutines that run across frames on the main thread.
//
//   engine::Routine Game::ShowLightEffect(int stage) {
//       ...
//       co_await engine::WaitSeconds{0.15f};
//       StartRoutine(ShowLightEffect(stage + 1));
//   }
//   StartRoutine(ShowLightEffect(0));   // on a Component: the first step runs at once
//
// A routine belongs to the component that started it; when that component's element is destroyed the
// routine is cancelled (its frame is destroyed and its locals' destructors run), so it never resumes.
//
// g++ 12 has known coroutine faults; keep to this subset: routines are member functions taking their
// arguments by value; no lambda inside a co_await expression and no capturing lambda that is itself a
// coroutine; a routine starts another routine rather than awaiting it; only the scheduler resumes.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

// Wait this many seconds of game time (counted from the moment of the co_await).
struct WaitSeconds {
    float seconds = 0.0f;
};

// Wait until the next frame's routine pass.
struct NextFrame {};

// Wait until the predicate holds; checked once per frame in the routine pass.
struct WaitUntil {
    std::function<bool()> done;
};

class Routine {
public:
    enum class WaitKind { None, Seconds, Frame, Until };

    struct promise_type {
        WaitKind waitKind = WaitKind::None;
        double wakeTime = 0.0;       // for Seconds: game time at which to resume
        float waitSeconds = 0.0f;    // for Seconds: as asked; the scheduler turns it into wakeTime
        std::function<bool()> until; // for Until
        std::exception_ptr exception;

        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }

        std::suspend_always await_transform(WaitSeconds w) {
            waitKind = WaitKind::Seconds;
            waitSeconds = w.seconds;
            return {};
        }
        std::suspend_always await_transform(NextFrame) {
            waitKind = WaitKind::Frame;
            return {};
        }
        std::suspend_always await_transform(WaitUntil w) {
            waitKind = WaitKind::Until;
            until = std::move(w.done);
            return {};
        }
    };

    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _handle(h) {}
    Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    // A routine that was never started is destroyed with its handle.
    ~Routine() { Reset(); }

    // Hands the coroutine to the scheduler.
    Handle Release() { return std::exchange(_handle, {}); }
    explicit operator bool() const { return static_cast<bool>(_handle); }

private:
    void Reset() {
        if (_handle) _handle.destroy();
        _handle = {};
    }
    Handle _handle{};
};

}  // namespace engine
