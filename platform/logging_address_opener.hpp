// The opener of a run without a display (tests, automation): it starts no program, not a browser nor
// anything else, and logs each allowed address it would have opened.
#pragma once

#include "platform/address_opener.hpp"

namespace platform {

class LoggingAddressOpener : public AddressOpener {
  public:
    qv::Status OpenURL(const std::string& url) override;
};

}  // namespace platform
