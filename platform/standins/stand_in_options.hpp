// How the stand-ins of the ad, consent, video, games and notification services behave. The
// desktop program fills it from its command line; the default is a working, consenting, filled setup.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct StandInOptions {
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

    // Applies one KEY=VALUE setting of the desktop program's --stand-in option (see Settings); an
    // unknown key or value throws std::invalid_argument naming the keys or values there are.
    void Set(const std::string& keyValue);

    // One setting as help texts show it: its key, its values ("fill|no-fill|show-fails", or "N" for a
    // number of seconds), what it sets and its default.
    struct Setting {
        const char* key;
        const char* values;
        const char* help;
        const char* byDefault;
    };
    static const std::vector<Setting>& Settings();
};

}  // namespace platform
