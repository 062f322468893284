/*
 * Turns a script's virtual handlers into the callback structs the ad network takes, one for
 * loading and one for showing. Each callback captures a bare `this` and is wrapped by the token
 * passed in, so that token must belong to the same script.
 */
#include "game/VideoAdsListener.hpp"

platform::VideoAdsLoadListener VideoAdsListener::LoadListener(const AliveToken& alive) {
    platform::VideoAdsLoadListener listener;
    listener.onAdLoaded = alive.Guard([this](const std::string& id) { OnAdLoaded(id); });
    listener.onFailedToLoad =
        alive.Guard([this](const std::string& id, platform::VideoAdsLoadError error,
                           const std::string& message) { OnAdFailedToLoad(id, error, message); });
    return listener;
}

platform::VideoAdsShowListener VideoAdsListener::ShowListener(const AliveToken& alive) {
    platform::VideoAdsShowListener listener;
    // Failure and completion are separate callbacks: a script that waits for the ad to end has to
    // handle both.
    listener.onShowFailure =
        alive.Guard([this](const std::string& id, platform::VideoAdsShowError error,
                           const std::string& message) { OnShowFailure(id, error, message); });
    listener.onShowStart = alive.Guard([this](const std::string& id) { OnShowStart(id); });
    listener.onShowClick = alive.Guard([this](const std::string& id) { OnShowClick(id); });
    listener.onShowComplete =
        alive.Guard([this](const std::string& id, platform::VideoAdsShowCompletionState state) {
            OnShowComplete(id, state);
        });
    return listener;
}
