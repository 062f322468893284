// What a script hears from the video ad network about the placements it loads and shows. The network's
// listeners it is handed are bound to these, each call guarded by the script's token so that nothing
// reaches a script that has gone.
#pragma once

#include <string>

#include "game/AliveToken.hpp"
#include "platform/video_ads_network.hpp"

class VideoAdsListener {
  public:
    virtual void OnAdLoaded(const std::string& placementId) = 0;
    virtual void OnAdFailedToLoad(const std::string& placementId, platform::VideoAdsLoadError error,
                                  const std::string& message) = 0;
    virtual void OnShowComplete(const std::string& placementId,
                                platform::VideoAdsShowCompletionState state) = 0;
    virtual void OnShowFailure(const std::string& placementId, platform::VideoAdsShowError error,
                               const std::string& message) = 0;
    // Neither script acts on an ad's start or on a tap in it.
    virtual void OnShowStart(const std::string&) {}
    virtual void OnShowClick(const std::string&) {}

  protected:
    ~VideoAdsListener() = default;

    platform::VideoAdsLoadListener LoadListener(const AliveToken& alive);
    platform::VideoAdsShowListener ShowListener(const AliveToken& alive);
};
