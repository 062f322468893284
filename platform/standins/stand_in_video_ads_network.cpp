/*
 * Plays the part of a video ad network, with outcomes chosen by the options. Initialize and Load
 * answer later through the ticker, and Show opens an overlay for a placement that has been loaded.
 * _initialized and _loaded carry the state between the three calls.
 */
#include "platform/standins/stand_in_video_ads_network.hpp"

#include "platform/standins/stand_in_overlay.hpp"
#include "platform/standins/stand_in_ticker.hpp"

namespace platform {

void StandInVideoAdsNetwork::Initialize(const std::string&, bool, VideoAdsInitializationListener listener) {
    _ticker.After(0.3f, [this, listener] {
        _initialized = !_options.videoInitFails;
        if (_initialized) {
            if (listener.onInitializationComplete) listener.onInitializationComplete();
        } else if (listener.onInitializationFailed) {
            listener.onInitializationFailed(VideoAdsInitializationError::InternalError, "desktop setting");
        }
    });
}

void StandInVideoAdsNetwork::Load(const std::string& placementId, VideoAdsLoadListener listener) {
    // _initialized is read when the delay ends, not when Load is called. With the default 0.5
    // seconds, a Load made right after Initialize still succeeds, since that one finishes at 0.3.
    _ticker.After(_options.loadDelay, [this, placementId, listener] {
        if (_initialized && _options.adsFill) {
            _loaded.insert(placementId);
            if (listener.onAdLoaded) listener.onAdLoaded(placementId);
        } else if (listener.onFailedToLoad) {
            listener.onFailedToLoad(placementId,
                                    _initialized ? VideoAdsLoadError::NoFill : VideoAdsLoadError::Initialize,
                                    "no ad");
        }
    });
}

void StandInVideoAdsNetwork::Show(const std::string& placementId, VideoAdsShowListener listener) {
    if (!_loaded.count(placementId) || _options.adsShowFails) {
        // Reported from a ticker update, not from inside Show, so the caller has returned by then.
        _ticker.After(0, [placementId, listener] {
            if (listener.onShowFailure)
                listener.onShowFailure(placementId, VideoAdsShowError::NotReady, "placement not ready");
        });
        return;
    }
    // One load pays for one show; the placement must be loaded again before the next. A refused
    // show returns above and leaves it loaded.
    _loaded.erase(placementId);
    StandInOverlay::Options o;
    o.name = "video";
    o.title = "TEST VIDEO AD";
    o.body = "Placement " + placementId;
    o.countdown = _options.adSeconds;
    // Captures copies and not this, so closing the overlay needs nothing from the network object.
    o.onClosed = [placementId, listener](bool watched) {
        if (listener.onShowComplete)
            listener.onShowComplete(placementId, watched ? VideoAdsShowCompletionState::Completed
                                                         : VideoAdsShowCompletionState::Skipped);
    };
    StandInOverlay::Open(_engine, std::move(o));
    if (listener.onShowStart) listener.onShowStart(placementId);
}

}  // namespace platform
