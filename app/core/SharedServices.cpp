#include "app/core/SharedServices.hpp"

#include "platform/culture.hpp"
#include "platform/standins/stand_in_services.hpp"
#include "platform/web_request.hpp"

SharedServices::SharedServices(engine::Engine& engine, const platform::Clock& clock, const Options& options,
                               const std::filesystem::path& dataDir, platform::CacheFolder cache)
    : _clock(clock), _cacheFolder(std::move(cache)) {
    platform::WebRequests::Options web;
    web.caFile = options.caFile;
    _webRequests = std::make_unique<platform::WebRequests>(web);
    platform::StandInOptions standIn;
    for (const auto& setting : options.standIn) standIn.Set(setting);
    _standIns = std::make_unique<platform::StandInServices>(engine, clock, dataDir, standIn);
}

SharedServices::~SharedServices() = default;

platform::Services SharedServices::Record() {
    platform::Services services;
    services.clock = &_clock;
    services.culture = &platform::Culture::EnUs();
    services.webRequests = _webRequests.get();
    services.cacheFolder = &_cacheFolder;
    _standIns->Fill(services);
    return services;
}
