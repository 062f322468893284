#include "game/VideoAdsScript.hpp"

#include "engine/engine.hpp"

void VideoAdsScript::Awake() {
    ChooseIds();
}

void VideoAdsScript::ChooseIds() {
    const bool iOS = engine().application.platform == engine::RuntimePlatform::IPhone;
    _gameId = iOS ? _iOSGameId : _androidGameId;
    _adUnitId = iOS ? _iOsAdUnitId : _androidAdUnitId;
}

void VideoAdsScript::InitializeAds(std::function<void()> callback) {
    ChooseIds();
    _callback_init = std::move(callback);
    if (!_network) return;
    platform::VideoAdsInitializationListener listener;
    listener.onInitializationComplete = _alive.Guard([this] { OnInitializationComplete(); });
    listener.onInitializationFailed =
        _alive.Guard([this](platform::VideoAdsInitializationError error, const std::string& message) {
            OnInitializationFailed(error, message);
        });
    _network->Initialize(_gameId, _testMode, std::move(listener));
}

void VideoAdsScript::LoadAd() {
    if (_isInitialized && _network) _network->Load(_adUnitId, LoadListener());
}

void VideoAdsScript::ShowAd(std::function<void()> callback) {
    _callback = std::move(callback);
    if (_network) _network->Show(_adUnitId, ShowListener());
}

platform::VideoAdsLoadListener VideoAdsScript::LoadListener() {
    platform::VideoAdsLoadListener listener;
    listener.onAdLoaded = _alive.Guard([this](const std::string& id) { OnAdLoaded(id); });
    listener.onFailedToLoad =
        _alive.Guard([this](const std::string& id, platform::VideoAdsLoadError error,
                            const std::string& message) { OnAdFailedToLoad(id, error, message); });
    return listener;
}

platform::VideoAdsShowListener VideoAdsScript::ShowListener() {
    platform::VideoAdsShowListener listener;
    listener.onShowFailure =
        _alive.Guard([this](const std::string& id, platform::VideoAdsShowError error,
                            const std::string& message) { OnShowFailure(id, error, message); });
    listener.onShowStart = _alive.Guard([this](const std::string& id) { OnShowStart(id); });
    listener.onShowClick = _alive.Guard([this](const std::string& id) { OnShowClick(id); });
    listener.onShowComplete =
        _alive.Guard([this](const std::string& id, platform::VideoAdsShowCompletionState state) {
            OnShowComplete(id, state);
        });
    return listener;
}

void VideoAdsScript::OnInitializationComplete() {
    _isInitialized = true;
    if (_callback_init) _callback_init();
}

void VideoAdsScript::OnInitializationFailed(platform::VideoAdsInitializationError, const std::string&) {
    _isInitialized = false;
}

void VideoAdsScript::OnAdLoaded(const std::string& placementId) {
    if (placementId == _adUnitId) _isLoaded = true;
}

void VideoAdsScript::OnAdFailedToLoad(const std::string&, platform::VideoAdsLoadError, const std::string&) {}

void VideoAdsScript::OnShowComplete(const std::string& placementId, platform::VideoAdsShowCompletionState) {
    if (placementId != _adUnitId) return;
    // Marked spent before the callback runs: the callback may ask for the next ad between screens.
    auto callback = std::exchange(_callback, nullptr);
    _isLoaded = false;
    if (callback) callback();
    LoadAd();
}

void VideoAdsScript::OnShowFailure(const std::string& placementId, platform::VideoAdsShowError,
                                   const std::string&) {
    if (placementId != _adUnitId) return;
    auto callback = std::exchange(_callback, nullptr);
    if (callback) callback();
}

void VideoAdsScript::OnShowStart(const std::string&) {}
void VideoAdsScript::OnShowClick(const std::string&) {}
