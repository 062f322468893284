// Every stand-in of the phone's services, made and owned together, and handed to the game through a
// Services record; both homes ship them. It may go before or after the engine it draws with, but the
// game must not call the services once they are gone.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/standins/desktop_services_options.hpp"
#include "platform/services.hpp"

namespace engine {
class Engine;
}

namespace platform {

class Clock;
class DesktopAdsService;
class DesktopConsentService;
class DesktopVideoAdsNetwork;
class DesktopGamesService;
class DesktopNotificationService;
class DesktopOsBridge;
class DesktopTicker;

class DesktopServices {
  public:
    // dataDir holds the notification schedule ("notifications.tsv") and the games service's file
    // ("games.txt").
    DesktopServices(engine::Engine& engine, const Clock& clock, const std::filesystem::path& dataDir,
                    DesktopServicesOptions options = {});
    ~DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    // Fills the ad, consent, video, games, notification and bridge entries of services.
    void Fill(Services& services);

    DesktopNotificationService& notifications() { return *_notifications; }
    DesktopGamesService& games() { return *_games; }
    const DesktopServicesOptions& options() const { return _options; }

    static std::filesystem::path NotificationFile(const std::filesystem::path& dataDir);

  private:

    engine::Engine& _engine;
    DesktopServicesOptions _options;
    std::shared_ptr<const int> _alive = std::make_shared<const int>(0);
    DesktopTicker* _ticker = nullptr;  // a component on its own scene root
    std::unique_ptr<DesktopAdsService> _ads;
    std::unique_ptr<DesktopConsentService> _consent;
    std::unique_ptr<DesktopVideoAdsNetwork> _video;
    std::unique_ptr<DesktopGamesService> _games;
    std::unique_ptr<DesktopNotificationService> _notifications;
    std::unique_ptr<DesktopOsBridge> _bridge;
};

}  // namespace platform
