#include "app/core/SharedServices.hpp"

#include "app/core/ProtectedStoreRecords.hpp"
#include "engine/log.hpp"
#include "platform/culture.hpp"
#include "platform/network_games_service.hpp"
#include "platform/standins/stand_in_services.hpp"
#include "platform/web_request.hpp"
#include "platform/web_transport.hpp"

SharedServices::SharedServices(engine::Engine& engine, const platform::Clock& clock, const Options& options,
                               const std::filesystem::path& dataDir, platform::CacheFolder cache,
                               const MakeTransport& makeTransport, GamesHome games)
    : _clock(clock), _cacheFolder(std::move(cache)) {
    platform::WebRequests::Options web;
    web.caFile = options.caFile;
    _webRequests = std::make_unique<platform::WebRequests>(web, makeTransport);
    platform::StandInOptions standIn;
    for (const auto& setting : options.standIn) standIn.Set(setting);
    _standIns = std::make_unique<platform::StandInServices>(engine, clock, dataDir, standIn);
    if (options.gamesUrl.empty()) return;
    const auto address = platform::NetworkGamesService::UsableAddress(options.gamesUrl);
    if (!address) {
        engine::LogWarning("The games address is neither https nor this machine's loopback; the games service "
                           "stays on this device");
        return;
    }
    platform::NetworkGamesService::Setup setup;
    setup.address = *address;
    setup.accountFile = dataDir / "games-account.txt";
    setup.afterFileKept = std::move(games.afterFileKept);
    // Made before the service, which is handed a reference to it; as the earlier member it is also
    // destroyed later.
    _gamesRecords = std::make_unique<ProtectedStoreRecords>();
    _games = std::make_unique<platform::NetworkGamesService>(*_webRequests, clock, games.preferences, *_gamesRecords,
                                                             std::move(setup));
}

// Defaulted here, not in the header, because deleting what the unique_ptr members hold needs types
// the header only forward-declares.
SharedServices::~SharedServices() = default;

HomeServices SharedServices::ForHome(platform::PreferenceStorage& store, platform::AddressOpener& opener,
                                     std::function<void()> saveOnPause, std::function<void()> saveOnQuit) {
    HomeServices home;
    home.services = Record();
    home.services.preferences = &store;
    home.services.addressOpener = &opener;
    home.saveOnPause = std::move(saveOnPause);
    home.saveOnQuit = std::move(saveOnQuit);
    return home;
}

platform::Services SharedServices::Record() {
    platform::Services services;
    services.clock = &_clock;
    services.culture = &platform::Culture::EnUs();
    services.webRequests = _webRequests.get();
    services.cacheFolder = &_cacheFolder;
    _standIns->Fill(services);
    if (_games) services.games = _games.get();
    return services;
}
