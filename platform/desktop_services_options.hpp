// How the desktop stand-ins of the ad, consent, video, games and notification services behave. The
// desktop program fills it from its command line; the default is a working, consenting, filled setup.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct DesktopServicesOptions {
    bool adsFill = true;                  // banner, interstitial, rewarded and video loads succeed
    bool adsShowFails = false;            // full-screen ads fail to show
    bool consentError = false;            // the consent information update reports an error
    bool consentRequired = false;         // a consent form is shown at start
    bool consentDenied = false;           // the consent service says ads cannot be requested
    bool privacyOptionsRequired = false;  // the settings screen offers the privacy options form
    bool adaptersReady = true;            // the mediation adapters report ready
    bool videoInitFails = false;          // the video ad network fails to initialise
    bool notificationsAllowed = true;     // the answer to the notification permission
    bool gamesSignIn = true;              // the silent sign-in at the first start succeeds
    float adSeconds = 5.0f;               // countdown of the full-screen ads
    float bannerDelay = 1.0f;             // seconds before the banner has loaded
    float loadDelay = 0.5f;               // seconds before a full-screen ad has loaded

    // Reads the option at args[i] if it is one of these (advancing i past a value it takes);
    // false when args[i] is not such an option. A value that does not parse throws
    // std::invalid_argument.
    bool Parse(const std::vector<std::string>& args, std::size_t& i);
    // The options' lines for --help.
    static const char* HELP;
};

}  // namespace platform
