#include "platform/standins/stand_in_options.hpp"

#include <stdexcept>

namespace platform {

const char* StandInOptions::HELP =
    "  ads=fill|no-fill|show-fails      whether the ad stand-ins have ads and can show them (fill)\n"
    "  consent=given|required|error|denied\n"
    "                                   no form, a consent form at start, an update error, ads refused "
    "(given)\n"
    "  privacy-options=required|not-required   whether settings offers the privacy options (not-required)\n"
    "  adapters=ready|not-ready         the mediation adapters' states (ready)\n"
    "  video=ok|init-fails              the video ad network's initialisation (ok)\n"
    "  notifications=granted|denied     the notification permission (granted)\n"
    "  games=signed-in|signed-out       the games service's silent sign-in at first start (signed-in)\n"
    "  ad-seconds=N                     countdown of the full-screen ads (5)\n"
    "  banner-delay=N                   seconds before the banner has loaded (1)\n";

namespace {

float Seconds(const std::string& key, const std::string& value) {
    std::size_t used = 0;
    float seconds = -1;
    try {
        seconds = std::stof(value, &used);
    } catch (const std::exception&) {
    }
    if (used != value.size() || !(seconds >= 0 && seconds <= 600))
        throw std::invalid_argument(key + " needs a number of seconds from 0 to 600");
    return seconds;
}

}  // namespace

void StandInOptions::Set(const std::string& keyValue) {
    const auto eq = keyValue.find('=');
    if (eq == std::string::npos) throw std::invalid_argument("stand-in setting without '=': " + keyValue);
    const std::string key = keyValue.substr(0, eq);
    const std::string value = keyValue.substr(eq + 1);
    const auto bad = [&] { return std::invalid_argument("unknown stand-in setting: " + keyValue); };

    if (key == "ads") {
        if (value != "fill" && value != "no-fill" && value != "show-fails") throw bad();
        adsFill = value != "no-fill";
        adsShowFails = value == "show-fails";
    } else if (key == "consent") {
        if (value != "given" && value != "required" && value != "error" && value != "denied") throw bad();
        consentRequired = value == "required";
        consentError = value == "error";
        consentDenied = value == "denied";
    } else if (key == "privacy-options" && (value == "required" || value == "not-required")) {
        privacyOptionsRequired = value == "required";
    } else if (key == "adapters" && (value == "ready" || value == "not-ready")) {
        adaptersReady = value == "ready";
    } else if (key == "video" && (value == "ok" || value == "init-fails")) {
        videoInitFails = value == "init-fails";
    } else if (key == "notifications" && (value == "granted" || value == "denied")) {
        notificationsAllowed = value == "granted";
    } else if (key == "games" && (value == "signed-in" || value == "signed-out")) {
        gamesSignIn = value == "signed-in";
    } else if (key == "ad-seconds") {
        adSeconds = Seconds(key, value);
    } else if (key == "banner-delay") {
        bannerDelay = Seconds(key, value);
    } else {
        throw bad();
    }
}

}  // namespace platform
