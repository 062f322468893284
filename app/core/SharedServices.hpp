// The services both homes make alike, over the app's engine and clock: the web requests (each home
// links its own transport), the cache folder, the service stand-ins, the clock and the culture. A home
// adds its own preference store and address opener to the record.
#pragma once

#include <filesystem>
#include <memory>

#include "app/core/Options.hpp"
#include "platform/cache_folder.hpp"
#include "platform/services.hpp"

namespace engine {
class Engine;
}
namespace platform {
class Clock;
class StandInServices;
class WebRequests;
}  // namespace platform

class SharedServices {
  public:
    // The data folder keeps the stand-ins' files; cache the downloaded pictures.
    SharedServices(engine::Engine& engine, const platform::Clock& clock, const Options& options,
                   const std::filesystem::path& dataDir, platform::CacheFolder cache);
    ~SharedServices();
    SharedServices(const SharedServices&) = delete;
    SharedServices& operator=(const SharedServices&) = delete;

    // A record with every service but the preference store and the address opener.
    platform::Services Record();

  private:
    const platform::Clock& _clock;
    std::unique_ptr<platform::WebRequests> _webRequests;
    platform::CacheFolder _cacheFolder;
    std::unique_ptr<platform::StandInServices> _standIns;
};
