// The desktop's video ad network: initialises and loads after short delays, shows a placement as a
// full-screen overlay with a countdown; closing before the end is a skip.
#pragma once

#include <set>
#include <string>

#include "platform/standins/stand_in_options.hpp"
#include "platform/video_ads_network.hpp"

namespace engine {
class Engine;
}

namespace platform {

class StandInTicker;

class StandInVideoAdsNetwork : public VideoAdsNetwork {
  public:
    StandInVideoAdsNetwork(engine::Engine& engine, StandInTicker& ticker, const StandInOptions& options)
        : _engine(engine), _ticker(ticker), _options(options) {}

    void Initialize(const std::string& gameId, bool testMode,
                    VideoAdsInitializationListener listener) override;
    void Load(const std::string& placementId, VideoAdsLoadListener listener) override;
    void Show(const std::string& placementId, VideoAdsShowListener listener) override;

  private:
    engine::Engine& _engine;
    StandInTicker& _ticker;
    const StandInOptions& _options;
    bool _initialized = false;
    std::set<std::string> _loaded;
};

}  // namespace platform
