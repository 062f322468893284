// The video ad network: initialisation, then load and show of placements, each reporting through a
// listener. Listener callbacks arrive on the main thread.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class VideoAdsInitializationError { Unknown, InternalError, InvalidArgument, AdBlockerDetected };
// The desktop network reports Initialize for a load that ends before initialisation has succeeded,
// and NoFill when it is ready but has no ad to give.
enum class VideoAdsLoadError { Unknown, Initialize, Internal, InvalidArgument, NoFill, Timeout };
enum class VideoAdsShowError {
    Unknown,
    NotInitialized,
    NotReady,
    VideoPlayerError,
    InvalidArgument,
    NoConnection,
    AlreadyShowing,
    InternalError
};
// Skipped comes first and so has the value zero: a zero-initialised state reads as skipped, not as
// Unknown, unlike in the error enums above.
enum class VideoAdsShowCompletionState { Skipped, Completed, Unknown };

// Callbacks may be left empty. Calling an empty std::function throws, so an implementation has to
// test each one before the call, as the desktop network does.
struct VideoAdsInitializationListener {
    std::function<void()> onInitializationComplete;
    std::function<void(VideoAdsInitializationError, const std::string& message)> onInitializationFailed;
};

struct VideoAdsLoadListener {
    std::function<void(const std::string& placementId)> onAdLoaded;
    std::function<void(const std::string& placementId, VideoAdsLoadError, const std::string& message)>
        onFailedToLoad;
};

// On the desktop a show reports either onShowFailure alone, or onShowStart and then onShowComplete
// once the overlay closes.
struct VideoAdsShowListener {
    std::function<void(const std::string& placementId, VideoAdsShowError, const std::string& message)>
        onShowFailure;
    std::function<void(const std::string& placementId)> onShowStart;
    std::function<void(const std::string& placementId)> onShowClick;
    std::function<void(const std::string& placementId, VideoAdsShowCompletionState)> onShowComplete;
};

class VideoAdsNetwork {
  public:
    virtual ~VideoAdsNetwork() = default;
    virtual void Initialize(const std::string& gameId, bool testMode,
                            VideoAdsInitializationListener listener) = 0;
    virtual void Load(const std::string& placementId, VideoAdsLoadListener listener) = 0;
    virtual void Show(const std::string& placementId, VideoAdsShowListener listener) = 0;
};

}  // namespace platform
