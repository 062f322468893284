// Every platform service the game uses, as non-owning pointers filled by the program (or a test).
// A null service means the feature it serves does not happen.
#pragma once

namespace platform {

class PreferenceStorage;
class Clock;
class Culture;
class ConsentService;
class AdsService;
class VideoAdsNetwork;
class GamesService;
class NotificationService;
class OsBridge;
class AddressOpener;
class WebRequests;
class CacheFolder;

struct Services {
    PreferenceStorage* preferences = nullptr;
    const Clock* clock = nullptr;
    const Culture* culture = nullptr;
    ConsentService* consent = nullptr;
    AdsService* ads = nullptr;
    VideoAdsNetwork* videoAds = nullptr;
    GamesService* games = nullptr;
    NotificationService* notifications = nullptr;
    OsBridge* osBridge = nullptr;
    AddressOpener* addressOpener = nullptr;
    WebRequests* webRequests = nullptr;
    CacheFolder* cacheFolder = nullptr;
};

}  // namespace platform
