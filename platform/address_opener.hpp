// Opens an address with the system's handler (store pages, web pages). Only the store schemes
// ("market", "itms-apps") and the web schemes ("https", "http") are opened; anything else, or an
// address holding control characters, is refused.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace platform {

class AddressOpener {
  public:
    virtual ~AddressOpener() = default;
    // Fails, saying why, when the address is refused or nothing could be started to open it.
    virtual qv::Status OpenURL(const std::string& url) = 0;

    static bool IsAllowedAddress(std::string_view url);
    // The opener of the home this program is built for: the desktop's handler, or window.open in a
    // browser (each home's own file makes it).
    static std::unique_ptr<AddressOpener> ForThisHome();
};

}  // namespace platform
