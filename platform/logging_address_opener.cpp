/*
 * Refuses an address that IsAllowedAddress turns down; any other is logged and reported as a
 * success.
 */
#include "platform/logging_address_opener.hpp"

#include "engine/log.hpp"

namespace platform {

qv::Status LoggingAddressOpener::OpenURL(const std::string& url) {
    if (!IsAllowedAddress(url)) return qv::Fail("Refused to open address: " + url);
    engine::Log("Would open " + url + " (a run without a display starts no program)");
    return {};
}

}  // namespace platform
