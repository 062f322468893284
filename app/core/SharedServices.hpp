// The services every home makes alike, over the app's engine and clock: the web requests (over the
// home's transport), the cache folder, the service stand-ins, the clock and the culture, and with a
// games address (--games-url) the games service of our own server in place of the stand-in's. A home
// adds its own preference store and address opener to the record.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "app/core/GameApp.hpp"
#include "app/core/Options.hpp"
#include "platform/cache_folder.hpp"
#include "platform/services.hpp"
#include "platform/web_request.hpp"

namespace engine {
class Engine;
}
namespace platform {
class Clock;
class NetworkGamesService;
class PreferenceStorage;
class ProtectedRecords;
class StandInServices;
class WebTransport;
}  // namespace platform

class SharedServices {
  public:
    // What the games service of a games address needs of the home: the preference store whose newest
    // save is the player's progress, and what runs after it kept a file in the data folder.
    struct GamesHome {
        platform::PreferenceStorage* preferences = nullptr;
        std::function<void()> afterFileKept;
    };

    // The data folder keeps the stand-ins' files; cache the downloaded pictures.
    // The home's transport is made over the request options the command line gives.
    using MakeTransport = platform::WebRequests::MakeTransport;
    SharedServices(engine::Engine& engine, const platform::Clock& clock, const Options& options,
                   const std::filesystem::path& dataDir, platform::CacheFolder cache,
                   const MakeTransport& makeTransport, GamesHome games);
    ~SharedServices();
    SharedServices(const SharedServices&) = delete;
    SharedServices& operator=(const SharedServices&) = delete;

    // A record with every service but the preference store and the address opener.
    platform::Services Record();
    // What a home hands the app: the record with the home's store and opener, and the store's saves
    // for the background and the end of the run.
    HomeServices ForHome(platform::PreferenceStorage& store, platform::AddressOpener& opener,
                         std::function<void()> saveOnPause, std::function<void()> saveOnQuit);

  private:
    const platform::Clock& _clock;
    std::unique_ptr<platform::WebRequests> _webRequests;
    platform::CacheFolder _cacheFolder;
    std::unique_ptr<platform::StandInServices> _standIns;
    std::unique_ptr<platform::ProtectedRecords> _gamesRecords;
    std::unique_ptr<platform::NetworkGamesService> _games;  // goes before the requests it uses
};
