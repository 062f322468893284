/*
 * Runs one placement through a cycle of start, load and show. InitializeAds must succeed before
 * LoadAd does anything; a finished load sets the flag the caller checks before ShowAd, and a
 * completed show runs the caller's callback and asks for the next ad.
 */
#include "game/VideoAdsScript.hpp"

#include "engine/engine.hpp"

void VideoAdsScript::Awake() {
    ChooseIds();
}

// Runs from both Awake and InitializeAds, so the ids are set whichever comes first. Any platform
// other than IPhone gets the Android ids.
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
    if (_isInitialized && _network) _network->Load(_adUnitId, LoadListener(_alive));
}

void VideoAdsScript::ShowAd(std::function<void()> callback) {
    // Stored before Show is called, so an answer arriving during that call already finds it.
    _callback = std::move(callback);
    if (_network) _network->Show(_adUnitId, ShowListener(_alive));
}

void VideoAdsScript::OnInitializationComplete() {
    _isInitialized = true;
    // Runs after the flag is set, so the callback can call LoadAd and have it take effect.
    if (_callback_init) _callback_init();
}

void VideoAdsScript::OnInitializationFailed(platform::VideoAdsInitializationError, const std::string&) {
    _isInitialized = false;
}

void VideoAdsScript::OnAdLoaded(const std::string& placementId) {
    if (placementId == _adUnitId) _isLoaded = true;
}

void VideoAdsScript::OnAdFailedToLoad(const std::string&, platform::VideoAdsLoadError, const std::string&) {}

// The completion state is not looked at: the callback runs however the show ended.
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
    // Taken out of the member before it runs, so a ShowAd made inside the callback can store its
    // own without the two colliding.
    auto callback = std::exchange(_callback, nullptr);
    if (callback) callback();
}
