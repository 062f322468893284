#include "app/core/SharedServices.hpp"

#include "platform/culture.hpp"
#include "platform/standins/stand_in_services.hpp"
#include "platform/web_request.hpp"
#include "platform/web_transport.hpp"

SharedServices::SharedServices(engine::Engine& engine, const platform::Clock& clock, const Options& options,
                               const std::filesystem::path& dataDir, platform::CacheFolder cache,
                               const MakeTransport& makeTransport)
    : _clock(clock), _cacheFolder(std::move(cache)) {
    platform::WebRequests::Options web;
    web.caFile = options.caFile;
    _webRequests = std::make_unique<platform::WebRequests>(web, makeTransport);
    platform::StandInOptions standIn;
    for (const auto& setting : options.standIn) standIn.Set(setting);
    _standIns = std::make_unique<platform::StandInServices>(engine, clock, dataDir, standIn);
}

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
    return services;
}
