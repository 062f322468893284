// Opens allowed addresses in a new browser tab with window.open. Popup blockers allow that only while
// the page handles the player's tap, so the program runs the tap's frame inside the touch or click
// event itself.
#pragma once

#include <string>
#include <vector>

#include "platform/address_opener.hpp"

namespace platform {

class WebAddressOpener : public AddressOpener {
  public:
    qv::Status OpenURL(const std::string& url) override;

    // Every address the browser opened, in order.
    const std::vector<std::string>& opened() const { return _opened; }

  private:
    std::vector<std::string> _opened;
};

}  // namespace platform
