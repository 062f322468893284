// The video ad network's listeners bound to a script's On... operations, each call guarded by the
// script's token so that nothing reaches a script that has gone.
#pragma once

#include <string>

#include "game/AliveToken.hpp"
#include "platform/video_ads_network.hpp"

// Builds the listener for one load request, wiring its two outcomes to the script's OnAdLoaded and
// OnAdFailedToLoad. Script is a template parameter, so a class needs no common base, only
// accessible methods that take these arguments. `alive` must be the token of that same script,
// because the lambdas hold the script only by reference.
template <class Script>
platform::VideoAdsLoadListener VideoAdsLoadListenerOf(Script& script, const AliveToken& alive) {
    platform::VideoAdsLoadListener listener;
    listener.onAdLoaded = alive.Guard([&script](const std::string& id) { script.OnAdLoaded(id); });
    listener.onFailedToLoad =
        alive.Guard([&script](const std::string& id, platform::VideoAdsLoadError error,
                              const std::string& message) { script.OnAdFailedToLoad(id, error, message); });
    return listener;
}

// Does the same for one show request, which needs OnShowFailure, OnShowStart, OnShowClick and
// OnShowComplete on the script. The completion state is passed on without being looked at here.
template <class Script>
platform::VideoAdsShowListener VideoAdsShowListenerOf(Script& script, const AliveToken& alive) {
    platform::VideoAdsShowListener listener;
    listener.onShowFailure =
        alive.Guard([&script](const std::string& id, platform::VideoAdsShowError error,
                              const std::string& message) { script.OnShowFailure(id, error, message); });
    listener.onShowStart = alive.Guard([&script](const std::string& id) { script.OnShowStart(id); });
    listener.onShowClick = alive.Guard([&script](const std::string& id) { script.OnShowClick(id); });
    listener.onShowComplete =
        alive.Guard([&script](const std::string& id, platform::VideoAdsShowCompletionState state) {
            script.OnShowComplete(id, state);
        });
    return listener;
}
