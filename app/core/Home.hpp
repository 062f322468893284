// What a home supplies to the game app: the one list a new home fills. A home is one folder under
// homes/ (the desktop program, the page, the node runner) and gives the app:
//  - its setup: resources, screen, seed, platform, language (GameApp::Setup);
//  - a driver: the screen and its frames, the input, the sound and where addresses go, which is a
//    display's (a window, the page's canvas) or none (homes/headless);
//  - its services, made once over the app's engine and clock (HomeServices), with the preference
//    store every save goes through;
//  - the transport its web requests travel by, and where the libraries' own log lines go.
// Each home checks itself against Home where it is made (static_assert), so one that lacks a piece
// does not compile.
#pragma once

#include <concepts>
#include <memory>
#include <utility>

#include "app/core/GameApp.hpp"
#include "engine/audio.hpp"
#include "platform/address_opener.hpp"
#include "platform/preference_storage.hpp"
#include "platform/web_request.hpp"
#include "platform/web_transport.hpp"

// How a run meets its player. Chosen once, where the home is made.
class Driver {
  public:
    virtual ~Driver() = default;
    // Sound: what the engine plays through; nullptr for the device opened once the first frame is on
    // screen.
    virtual std::unique_ptr<engine::AudioBackend> MakeAudio() const = 0;
    // Time: true when the app's clock follows the frames run (a scripted run), false for the system's.
    virtual bool ClockFollowsFrames() const = 0;
    // The opener of the addresses the game opens.
    virtual std::unique_ptr<platform::AddressOpener> MakeAddressOpener() const = 0;
    // True when a run that cannot keep its progress must not start (its point is what it keeps).
    virtual bool NeedsKeptProgress() const = 0;
    // True when the pictures are best decoded ahead, on a thread of their own, while Run opens its
    // screen (a window, whose setting up leaves the other cores idle).
    virtual bool DecodesPicturesAhead() const { return false; }
    // Screen, frames and input: plays the app to the run's end; returns the program's exit code.
    virtual int Run(GameApp& app) = 0;
};

template <class H>
concept Home = requires(H& home, engine::Engine& engine, const AppClock& clock,
                        const platform::WebRequests::Options& web) {
    { home.Setup() } -> std::same_as<GameApp::Setup>;
    { home.driver() } -> std::convertible_to<Driver&>;
    { home.MakeServices(engine, clock) } -> std::same_as<HomeServices>;
    { home.storage() } -> std::convertible_to<platform::PreferenceStorage&>;
    // The transport may keep a reference to the options: they live as long as the web requests.
    { home.MakeTransport(web) } -> std::same_as<std::unique_ptr<platform::WebTransport>>;
    { home.RouteLibraryLogs() } -> std::same_as<void>;
};

// The app over a home: its setup with the driver's sound and clock, and its services made once.
template <Home H>
std::unique_ptr<GameApp> MakeGameApp(H& home) {
    GameApp::Setup setup = home.Setup();
    setup.audio = home.driver().MakeAudio();
    setup.clockFollowsFrames = home.driver().ClockFollowsFrames();
    setup.decodePicturesAhead = home.driver().DecodesPicturesAhead();
    return std::make_unique<GameApp>(
        std::move(setup),
        [&home](engine::Engine& engine, const AppClock& clock) { return home.MakeServices(engine, clock); });
}
