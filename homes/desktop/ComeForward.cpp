/*
 * Passes SIGUSR1 from another process to the SDL event loop through a thread that waits for the
 * blocked signal.
 */
#include "homes/desktop/ComeForward.hpp"

#include <pthread.h>
#include <signal.h>

namespace {

sigset_t TheSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    return set;
}

}  // namespace

void ComeForward::BlockTheSignal() {
    const sigset_t set = TheSignal();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void ComeForward::Ask(pid_t pid) {
    // kill() takes 0 or a negative pid as a group of processes, so neither may pass.
    if (pid > 0) ::kill(pid, SIGUSR1);
}

ComeForward::ComeForward() {
#ifndef __EMSCRIPTEN__
    _eventType = SDL_RegisterEvents(1);
    if (_eventType == static_cast<Uint32>(-1)) {
        // Zero keeps Is() false, and no listener starts.
        _eventType = 0;
        return;
    }
    _listener = std::thread([this] {
        const sigset_t set = TheSignal();
        for (;;) {
            if (sigwaitinfo(&set, nullptr) != SIGUSR1) continue;
            if (_stop.load()) return;
            SDL_Event event{};
            event.type = _eventType;
            SDL_PushEvent(&event);
        }
    });
#endif
}

// The listener is woken by a signal of its own, so that closing the window never waits for it.
ComeForward::~ComeForward() {
#ifndef __EMSCRIPTEN__
    if (!_listener.joinable()) return;
    // Set before the signal, so the woken listener returns instead of pushing an event.
    _stop = true;
    pthread_kill(_listener.native_handle(), SIGUSR1);
    _listener.join();
#endif
}
