/*
 * Turns KEY=VALUE strings into fields of StandInOptions. Set splits the string, finds the key in
 * the Settings table, checks the value against that row and then writes the fields; the same table
 * supplies the lists in the error messages. A new key needs both a table row and a branch in Set:
 * with the row alone it would be accepted and change nothing.
 */
#include "platform/standins/stand_in_options.hpp"

#include <stdexcept>
#include <string>

namespace platform {

const std::vector<StandInOptions::Setting>& StandInOptions::Settings() {
    // Built once and kept, so the pointers FindSetting returns stay valid. The last column is only
    // text; the defaults in force are the member initialisers of the struct, so change both
    // together.
    static const std::vector<Setting> settings = {
        {"ads", "fill|no-fill|show-fails", "whether the ad stand-ins have ads and can show them", "fill"},
        {"consent", "given|required|error|denied",
         "no form, a consent form at start, an update error, ads refused", "given"},
        {"privacy-options", "required|not-required", "whether settings offers the privacy options",
         "not-required"},
        {"adapters", "ready|not-ready", "the mediation adapters' states", "ready"},
        {"video", "ok|init-fails", "the video ad network's initialisation", "ok"},
        {"notifications", "granted|denied", "the notification permission", "granted"},
        {"games", "signed-in|signed-out", "the games service's silent sign-in at first start", "signed-in"},
        {"ad-seconds", "N", "countdown of the full-screen ads, 0 to 600", "5"},
        {"banner-delay", "N", "seconds before the banner has loaded, 0 to 600", "1"},
    };
    return settings;
}

namespace {

float Seconds(const std::string& key, const std::string& value) {
    std::size_t used = 0;
    // Stays -1 when stof throws, and the range check then refuses it. An empty value relies on
    // this, since used and value.size() are both 0.
    float seconds = -1;
    try {
        seconds = std::stof(value, &used);
    } catch (const std::exception&) {
    }
    // For "5s" stof reads 5 and sets used to 1, against a size of 2, so it is refused. The negated
    // range test also refuses NaN, which fails every comparison.
    if (used != value.size() || !(seconds >= 0 && seconds <= 600))
        throw std::invalid_argument(key + " needs a number of seconds from 0 to 600");
    return seconds;
}

}  // namespace

namespace {

const StandInOptions::Setting* FindSetting(const std::string& key) {
    for (const auto& setting : StandInOptions::Settings())
        if (key == setting.key) return &setting;
    return nullptr;
}

// "a|b|c" -> "a, b or c"
std::string Alternatives(const std::string& values) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = values.find('|', start);
        const std::string value = values.substr(start, bar == std::string::npos ? bar : bar - start);
        // The last piece has no bar after it and gets " or ": "fill|no-fill|show-fails" becomes
        // "fill, no-fill or show-fails".
        if (!out.empty()) out += bar == std::string::npos ? " or " : ", ";
        out += value;
        if (bar == std::string::npos) return out;
        start = bar + 1;
    }
}

std::string Keys() {
    std::string keys;
    for (const auto& setting : StandInOptions::Settings())
        keys += (keys.empty() ? "" : ", ") + std::string(setting.key);
    return keys;
}

// The value checked against the setting's list; a setting of seconds is read by Seconds instead.
void CheckValue(const StandInOptions::Setting& setting, const std::string& value) {
    const std::string values = setting.values;
    if (values == "N") return;
    // The added bars make this a whole-word search: "|fil|" is not found in
    // "|fill|no-fill|show-fails|". A value with a bar of its own, such as "fill|no-fill", would be
    // found, so it is refused first.
    if (value.empty() || value.find('|') != std::string::npos ||
        ("|" + values + "|").find("|" + value + "|") == std::string::npos)
        throw std::invalid_argument("stand-in setting " + std::string(setting.key) + " takes " +
                                    Alternatives(values) + ", not '" + value + "'");
}

}  // namespace

// Splits at the first '='. Whatever throws does so before a field is written, so a refused setting
// leaves the options as they were.
void StandInOptions::Set(const std::string& keyValue) {
    const auto eq = keyValue.find('=');
    if (eq == std::string::npos)
        throw std::invalid_argument("stand-in setting without '=': " + keyValue +
                                    " (KEY=VALUE, the keys: " + Keys() + ")");
    const std::string key = keyValue.substr(0, eq);
    const std::string value = keyValue.substr(eq + 1);
    const Setting* setting = FindSetting(key);
    if (!setting)
        throw std::invalid_argument("unknown stand-in setting " + key + " (the keys: " + Keys() + ")");
    CheckValue(*setting, value);

    if (key == "ads") {
        // Both flags are written each time, so a later ads=fill undoes an earlier ads=show-fails.
        // With show-fails loads still succeed and only the showing fails.
        adsFill = value != "no-fill";
        adsShowFails = value == "show-fails";
    } else if (key == "consent") {
        consentRequired = value == "required";
        consentError = value == "error";
        consentDenied = value == "denied";
    } else if (key == "privacy-options") {
        privacyOptionsRequired = value == "required";
    } else if (key == "adapters") {
        adaptersReady = value == "ready";
    } else if (key == "video") {
        videoInitFails = value == "init-fails";
    } else if (key == "notifications") {
        notificationsAllowed = value == "granted";
    } else if (key == "games") {
        gamesSignIn = value == "signed-in";
    } else if (key == "ad-seconds") {
        adSeconds = Seconds(key, value);
    } else if (key == "banner-delay") {
        bannerDelay = Seconds(key, value);
    }
}

}  // namespace platform
