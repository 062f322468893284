#include "homes/desktop/DesktopApp.hpp"


#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <vector>

#include "app/core/Locale.hpp"
#include "app/core/SharedServices.hpp"
#include "app/core/StartupError.hpp"
#include "homes/desktop/ComeForward.hpp"
#include "homes/desktop/ResourceCheck.hpp"
#include "homes/desktop/ResourceLocation.hpp"
#include "build_settings.hpp"
#include "engine/log.hpp"
#include "game/BackingStoreBinding.hpp"
#include "game/SpinHistory.hpp"
#include "platform/address_opener.hpp"
#include "platform/cache_folder.hpp"
#include "platform/data_folder.hpp"
#include "platform/data_folder_lock.hpp"
#include "platform/file_preference_storage.hpp"
#include "platform/library_logs.hpp"
#include "platform/standins/stand_in_notification_service.hpp"
#include "platform/standins/stand_in_services.hpp"

namespace {

std::string ResourceRoot() {
    const std::filesystem::path programDir = ProgramDir();
    if (const auto root = FindResourceRoot(programDir)) return root->string();
    std::string looked;
    for (const auto& folder : ResourceCandidates(programDir))
        looked += (looked.empty() ? "" : ", ") + folder.lexically_normal().string();
    throw StartupError("cannot find the game's resources (looked for an Images folder in " + looked +
                       "); run the program where it was installed, or copy the build's resources folder beside it");
}

// The engine's language name for the desktop's locale ("de_DE.UTF-8" -> "German").
std::string SystemLanguage() {
    const char* lang = std::getenv("LC_ALL");
    if (!lang || !*lang) lang = std::getenv("LC_MESSAGES");
    if (!lang || !*lang) lang = std::getenv("LANG");
    return LanguageOfLocale(lang ? lang : "");
}

}  // namespace

static_assert(Home<DesktopApp>);

// Two games on one folder would overwrite each other's progress, so the second one does not start. A
// window brings the one that holds the folder to the front when that one is a window too.
void DesktopApp::TakeDataFolder(platform::DataFolderLock::Kind kind) {
    using platform::DataFolderLock;
    auto lock = DataFolderLock::Take(_dataDir, kind);
    if (lock) {
        _lock = std::make_unique<DataFolderLock>(std::move(*lock));
        return;
    }
    // A folder that takes no lock file takes no save either: the start's write check says so (a window
    // plays on without keeping progress, a headless run stops).
    if (!DataFolderLock::IsHeld(_dataDir)) {
        engine::LogVerbose(lock.error());
        return;
    }
    const auto holder = DataFolderLock::HolderOf(_dataDir);
    const bool askForward =
        holder && kind == DataFolderLock::Kind::Window && holder->kind == DataFolderLock::Kind::Window;
    if (askForward) ComeForward::Ask(holder->pid);
    throw DataFolderInUse(lock.error(), askForward);
}

DesktopApp::DesktopApp(const Options& options, Driver& driver, platform::DataFolderLock::Kind lockKind)
    : _options(options), _dataDir(DataDir(options)), _resourceRoot(ResourceRoot()), _driver(driver) {
    // The folders the game makes on the way to its own data folder are checked as well as the folder.
    const std::filesystem::path madeBelow =
        _options.dataDir.empty() ? platform::DefaultDataHome(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))
                                 : std::filesystem::path();
    if (auto own = platform::CheckDataFolderIsOwn(_dataDir, madeBelow); !own) throw StartupError(own.error());
    TakeDataFolder(lockKind);
    _preferences = std::make_unique<platform::FilePreferenceStorage>(_dataDir / "preferences.dat");
    // The check writes and flushes as much as a save, so a full disk is found here too. A window plays
    // on: the game's own notice tells the player, as it does when a save fails later.
    if (auto writable = _preferences->CheckWritable(); !writable) {
        const std::string& fault = writable.error();
        if (_driver.NeedsKeptProgress()) throw StartupError("the data folder cannot be written: " + fault);
        engine::LogWarning("the data folder cannot be written, so progress will not be kept: " + fault);
        // Every later save fails the same way; the player has been told once, and is told once on
        // the screen.
        std::string folder = _dataDir.string();
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        _logFilter.active = true;
        _logFilter.previous = engine::SetLogFilter(
            [folder](engine::LogLevel level, const std::string& message) {
                return level < engine::LogLevel::Warning || message.find(folder) == std::string::npos;
            });
    }
    _app = MakeGameApp(*this);
}

GameApp::Setup DesktopApp::Setup() const {
    GameApp::Setup setup;
    setup.resourceRoot = _resourceRoot;
    setup.fallbackFontFiles = {settings::SYSTEM_FALLBACK_FONT};
    setup.seed = _options.seed;
    setup.screen = GameApp::ScreenOf(_options);
    setup.systemLanguage = SystemLanguage();
    setup.crossUrl = _options.crossUrl;
    setup.reducedMotion = _options.reducedMotion;
    return setup;
}

HomeServices DesktopApp::MakeServices(engine::Engine& engine, const AppClock& clock) {
    _binding = std::make_unique<BackingStoreBinding>(*_preferences);
    _addressOpener = _driver.MakeAddressOpener();
    // With a data folder of its own (tests, automation) the run keeps its downloads beside its state.
    _shared = std::make_unique<SharedServices>(
        engine, clock, _options, _dataDir,
        _options.dataDir.empty() ? platform::CacheFolder::Default(_dataDir / "cache")
                                 : platform::CacheFolder(_dataDir / "cache"),
        [this](const platform::WebRequests::Options& web) { return MakeTransport(web); },
        SharedServices::GamesHome{_preferences.get(), {}});
    return _shared->ForHome(
        *_preferences, *_addressOpener, [this] { _preferences->SaveOnPause(); },
        [this] { _preferences->SaveOnQuit(); });
}

platform::PreferenceStorage& DesktopApp::storage() {
    return *_preferences;
}

// libcurl's, with the picture thread (curl_transport.cpp).
std::unique_ptr<platform::WebTransport> DesktopApp::MakeTransport(const platform::WebRequests::Options& web) const {
    return platform::WebTransport::Make(web);
}

void DesktopApp::RouteLibraryLogs() {
    platform::RouteLibraryLogs();
}

std::filesystem::path DesktopApp::DataDir(const Options& options) {
    if (!options.dataDir.empty()) return options.dataDir;
    return platform::DefaultDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), "morvane", "qv");
}

void DesktopApp::CheckResources() {
    const std::string root = ResourceRoot();
    const auto faults = ResourceFaults(root, {settings::SYSTEM_FALLBACK_FONT});
    if (faults.empty()) return;
    std::string list;
    for (const auto& fault : faults) list += (list.empty() ? "" : "; ") + fault;
    throw StartupError("the game's resources in " + root + " are damaged (" + list + "); reinstall the game");
}

std::string DesktopApp::NotificationSchedule(const Options& options) {
    return platform::StandInNotificationService::DescribeFile(
        platform::StandInServices::NotificationFile(DataDir(options)));
}

std::string DesktopApp::MissingDataFolder(const Options& options) {
    std::error_code ec;
    if (options.dataDir.empty() || std::filesystem::is_directory(options.dataDir, ec)) return {};
    return "the data folder " + options.dataDir + " does not exist (check --data-dir; a game played there makes it)";
}

std::string DesktopApp::SpinHistoryText(const Options& options) {
    platform::FilePreferenceStorage preferences(DataDir(options) / "preferences.dat",
                                                platform::FilePreferenceStorage::Use::Inspect);
    const BackingStoreBinding binding(preferences);
    const SpinHistory history = SpinHistory::Load();
    return options.json ? history.DescribeJson() : history.Describe();
}

DesktopApp::~DesktopApp() {
    if (_preferences) _preferences->SaveOnQuit();
    _app.reset();
}
