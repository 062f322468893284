// Opens an address with the system's handler (store pages, web pages). Only the store schemes
// ("market", "itms-apps") and the web schemes ("https", "http") are opened; anything else, or an
// address holding control characters, is refused.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class AddressOpener {
  public:
    virtual ~AddressOpener() = default;
    // False when the address is refused or the handler could not be started.
    virtual bool OpenURL(const std::string& url) = 0;

    static bool IsAllowedAddress(std::string_view url);
};

}  // namespace platform
