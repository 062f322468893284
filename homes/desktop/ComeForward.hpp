// How a second start brings the running game's window to the front: it signals the process that holds
// the data folder (SIGUSR1), and the window's listener turns the signal into an event of the window
// loop, which restores and raises the window where the desktop allows it (some refuse focus to a
// window that was not clicked). The signal stays blocked in every thread, so a game that is not
// listening (a headless one) lets it wait and never dies of it.
#pragma once

#include <SDL.h>
#include <sys/types.h>

#include <atomic>
#include <thread>

class ComeForward {
  public:
    // First thing in main, before any thread is made, so that every thread inherits the mask.
    static void BlockTheSignal();
    // Asks the window of process `pid` to come forward.
    static void Ask(pid_t pid);

    // Listens for the asking while it lives.
    ComeForward();
    ~ComeForward();
    ComeForward(const ComeForward&) = delete;
    ComeForward& operator=(const ComeForward&) = delete;

    // Whether `event` is the asking.
    bool Is(const SDL_Event& event) const { return _eventType != 0 && event.type == _eventType; }

  private:
    Uint32 _eventType = 0;
    std::atomic<bool> _stop{false};
    std::thread _listener;
};
