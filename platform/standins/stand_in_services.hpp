// Every stand-in of the phone's services, made and owned together, and handed to the game through a
// Services record; both homes ship them. It may go before or after the engine it draws with, but the
// game must not call the services once they are gone.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/standins/stand_in_options.hpp"
#include "platform/services.hpp"

namespace engine {
class Engine;
}

namespace platform {

class Clock;
class StandInAdsService;
class StandInConsentService;
class StandInVideoAdsNetwork;
class StandInGamesService;
class StandInNotificationService;
class StandInOsBridge;
class StandInTicker;

class StandInServices {
  public:
    // dataDir holds the notification schedule ("notifications.tsv") and the games service's file
    // ("games.txt").
    StandInServices(engine::Engine& engine, const Clock& clock, const std::filesystem::path& dataDir,
                    StandInOptions options = {});
    ~StandInServices();
    StandInServices(const StandInServices&) = delete;
    StandInServices& operator=(const StandInServices&) = delete;

    // Fills the ad, consent, video, games, notification and bridge entries of services.
    void Fill(Services& services);

    StandInNotificationService& notifications() { return *_notifications; }
    StandInGamesService& games() { return *_games; }
    const StandInOptions& options() const { return _options; }

    static std::filesystem::path NotificationFile(const std::filesystem::path& dataDir);

  private:
    engine::Engine& _engine;
    StandInOptions _options;
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
    StandInTicker* _ticker = nullptr;  // a component on its own scene root
    std::unique_ptr<StandInAdsService> _ads;
    std::unique_ptr<StandInConsentService> _consent;
    std::unique_ptr<StandInVideoAdsNetwork> _video;
    std::unique_ptr<StandInGamesService> _games;
    std::unique_ptr<StandInNotificationService> _notifications;
    std::unique_ptr<StandInOsBridge> _bridge;
};

}  // namespace platform
