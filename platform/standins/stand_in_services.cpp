/*
 * Creates the desktop's services, owns them and lends them out as plain pointers. The ticker comes
 * first because several services are given a reference to it; it belongs to the engine's element,
 * not to this class. The _alive token links the two lifetimes: when this object goes, the token
 * expires and the ticker drops its pending actions.
 */
#include "platform/standins/stand_in_services.hpp"

#include "engine/engine.hpp"
#include "platform/standins/stand_in_ads_service.hpp"
#include "platform/standins/stand_in_consent_service.hpp"
#include "platform/standins/stand_in_games_service.hpp"
#include "platform/standins/stand_in_notification_service.hpp"
#include "platform/standins/stand_in_os_bridge.hpp"
#include "platform/standins/stand_in_ticker.hpp"
#include "platform/standins/stand_in_video_ads_network.hpp"

namespace platform {

// Static, so the schedule's path can be found without building the services.
std::filesystem::path StandInServices::NotificationFile(const std::filesystem::path& dataDir) {
    return dataDir / "notifications.tsv";
}

StandInServices::StandInServices(engine::Engine& engine, const Clock& clock,
                                 const std::filesystem::path& dataDir, StandInOptions options)
    : _engine(engine), _options(options) {
    _ticker = &engine.CreateElement("StandInServices").AddComponent<StandInTicker>();
    // Needed before the first frame: a ticker without an owner sees an expired token and throws
    // away whatever is scheduled.
    _ticker->SetOwner(_alive);
    // The member is passed, not the parameter, because the video network keeps a reference to it.
    // _options is declared before the services and so outlives them.
    _ads = std::make_unique<StandInAdsService>(engine, *_ticker, _options);
    _consent = std::make_unique<StandInConsentService>(engine, *_ticker, _options);
    _video = std::make_unique<StandInVideoAdsNetwork>(engine, *_ticker, _options);
    _games = std::make_unique<StandInGamesService>(dataDir / "games.txt", _options.gamesSignIn,
                                                   SignInStatus::Success, &clock);
    _notifications = std::make_unique<StandInNotificationService>(NotificationFile(dataDir), clock,
                                                                  _options.notificationsAllowed, _ticker);
    _bridge = std::make_unique<StandInOsBridge>();
}

// The ticker is not touched here: the engine, and the ticker with it, may already be gone. The expired
// token stops whatever is still pending.
StandInServices::~StandInServices() = default;

// Ownership stays here; the record's pointers are valid only while this object lives.
void StandInServices::Fill(Services& services) {
    services.consent = _consent.get();
    services.ads = _ads.get();
    services.videoAds = _video.get();
    services.games = _games.get();
    services.notifications = _notifications.get();
    services.osBridge = _bridge.get();
}

}  // namespace platform
