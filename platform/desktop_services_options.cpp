/*
 * Matches one command-line argument at a time against a table of switches, then against the one
 * option that takes a value, and writes the result into the options object. Fields no argument
 * names keep their defaults.
 */
#include "platform/desktop_services_options.hpp"

#include <stdexcept>

namespace platform {

// This text is separate from the table in Parse, so a new option has to be added in both places.
const char* DesktopServicesOptions::HELP =
    "  --ads-no-fill            the ad stand-ins have no ads to give\n"
    "  --ads-show-fails         full-screen ads fail to show\n"
    "  --ad-seconds N           countdown of the full-screen ads (default 5)\n"
    "  --consent-error          the consent update reports an error (no ads this run)\n"
    "  --consent-required       a consent form is shown at start\n"
    "  --consent-denied         the consent service does not allow ads\n"
    "  --privacy-options        privacy options are required (the settings screen offers them)\n"
    "  --adapters-not-ready     the mediation adapters report not ready\n"
    "  --video-init-fails       the video ad network fails to initialise\n"
    "  --notifications-denied   the notification permission is not granted\n"
    "  --games-signed-out       the games service's silent sign-in fails\n";

bool DesktopServicesOptions::Parse(const std::vector<std::string>& args, std::size_t& i) {
    const std::string& a = args[i];
    struct Flag {
        const char* name;
        // A pointer to member lets one loop set whichever field the row names.
        bool DesktopServicesOptions::*field;
        bool value;
    };
    // Each row holds the value its switch sets, the opposite of the field's default: adsFill
    // starts true, so its switch stores false.
    static const Flag FLAGS[] = {
        {"--ads-no-fill", &DesktopServicesOptions::adsFill, false},
        {"--ads-show-fails", &DesktopServicesOptions::adsShowFails, true},
        {"--consent-error", &DesktopServicesOptions::consentError, true},
        {"--consent-required", &DesktopServicesOptions::consentRequired, true},
        {"--consent-denied", &DesktopServicesOptions::consentDenied, true},
        {"--privacy-options", &DesktopServicesOptions::privacyOptionsRequired, true},
        {"--adapters-not-ready", &DesktopServicesOptions::adaptersReady, false},
        {"--video-init-fails", &DesktopServicesOptions::videoInitFails, true},
        {"--notifications-denied", &DesktopServicesOptions::notificationsAllowed, false},
        {"--games-signed-out", &DesktopServicesOptions::gamesSignIn, false},
    };
    for (const auto& f : FLAGS) {
        if (a == f.name) {
            this->*f.field = f.value;
            return true;
        }
    }
    if (a == "--ad-seconds") {
        if (i + 1 >= args.size()) throw std::invalid_argument("--ad-seconds needs a number");
        // The index ends on the value, not after it.
        const float seconds = std::stof(args[++i]);
        // Written as a negated range test so that NaN, which std::stof accepts, is refused too; 0
        // and 600 both pass.
        if (!(seconds >= 0 && seconds <= 600)) throw std::invalid_argument("--ad-seconds out of range");
        adSeconds = seconds;
        return true;
    }
    // The index has not moved here, so the caller can still try the same argument elsewhere.
    return false;
}

}  // namespace platform
