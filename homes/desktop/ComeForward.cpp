#include "homes/desktop/ComeForward.hpp"

#include <signal.h>

#include <ctime>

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
    if (pid > 0) ::kill(pid, SIGUSR1);
}

ComeForward::ComeForward() {
#ifndef __EMSCRIPTEN__
    _eventType = SDL_RegisterEvents(1);
    if (_eventType == static_cast<Uint32>(-1)) {
        _eventType = 0;
        return;
    }
    _listener = std::thread([this] {
        const sigset_t set = TheSignal();
        const timespec step{0, 200 * 1000 * 1000};
        while (!_stop.load()) {
            if (sigtimedwait(&set, nullptr, &step) != SIGUSR1) continue;
            SDL_Event event{};
            event.type = _eventType;
            SDL_PushEvent(&event);
        }
    });
#endif
}

ComeForward::~ComeForward() {
    _stop = true;
    if (_listener.joinable()) _listener.join();
}
