/*
 * An allowed address returns true though nothing starts, so callers go on as after a real open;
 * others return false.
 */
#include "platform/logging_address_opener.hpp"

#include "engine/log.hpp"

namespace platform {

bool LoggingAddressOpener::OpenURL(const std::string& url) {
    if (!IsAllowedAddress(url)) {
        engine::LogWarning("Refused to open address: " + url);
        return false;
    }
    engine::Log("Would open " + url + " (a run without a display starts no program)");
    return true;
}

}  // namespace platform
