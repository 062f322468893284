#include "platform/standins/desktop_services.hpp"

#include "engine/engine.hpp"
#include "platform/standins/desktop_ads_service.hpp"
#include "platform/standins/desktop_consent_service.hpp"
#include "platform/standins/desktop_games_service.hpp"
#include "platform/standins/desktop_notification_service.hpp"
#include "platform/standins/desktop_os_bridge.hpp"
#include "platform/standins/desktop_ticker.hpp"
#include "platform/standins/desktop_video_ads_network.hpp"

namespace platform {

// Static, so the path can be had without building the services; the constructor uses the same one.
std::filesystem::path DesktopServices::NotificationFile(const std::filesystem::path& dataDir) {
    return dataDir / "notifications.tsv";
}

DesktopServices::DesktopServices(engine::Engine& engine, const Clock& clock,
                                 const std::filesystem::path& dataDir, DesktopServicesOptions options)
    : _engine(engine), _options(options) {
    _ticker = &engine.CreateElement("DesktopServices").AddComponent<DesktopTicker>();
    // The token is set before any service receives the ticker, so what they queue on it is already
    // tied to this object's lifetime.
    _ticker->SetOwner(_alive);
    _ads = std::make_unique<DesktopAdsService>(engine, *_ticker, _options);
    _consent = std::make_unique<DesktopConsentService>(engine, *_ticker, _options);
    _video = std::make_unique<DesktopVideoAdsNetwork>(engine, *_ticker, _options);
    _games = std::make_unique<DesktopGamesService>(dataDir / "games.txt", _options.gamesSignIn,
                                                   SignInStatus::Success, &clock);
    _notifications = std::make_unique<DesktopNotificationService>(NotificationFile(dataDir), clock,
                                                                  _options.notificationsAllowed, _ticker);
    _bridge = std::make_unique<DesktopOsBridge>();
}

// The ticker is not touched here: the engine, and the ticker with it, may already be gone. The expired
// token stops whatever is still pending.
DesktopServices::~DesktopServices() = default;

// The other entries, such as preferences and clock, keep what the caller put there. The pointers
// stay valid only while this object lives.
void DesktopServices::Fill(Services& services) {
    services.consent = _consent.get();
    services.ads = _ads.get();
    services.videoAds = _video.get();
    services.games = _games.get();
    services.notifications = _notifications.get();
    services.osBridge = _bridge.get();
}

}  // namespace platform
