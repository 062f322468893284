// Opens allowed addresses with the desktop's handler (xdg-open), started directly, without a shell; or,
// for runs without a display, only logs the address it would have opened.
#pragma once

#include <string>
#include <vector>

#include "platform/address_opener.hpp"

namespace platform {

class DesktopAddressOpener : public AddressOpener {
  public:
    // The handler that starts no program: each address is logged instead.
    static constexpr const char* LOG_ONLY = "";

    // handler: the program to start with the address as its one argument, or LOG_ONLY.
    explicit DesktopAddressOpener(std::string handler = "xdg-open") : _handler(std::move(handler)) {}
    ~DesktopAddressOpener() override;
    bool OpenURL(const std::string& url) override;

    // Every address handed to the handler (or logged), in order.
    const std::vector<std::string>& opened() const { return _opened; }

  private:
    void ReapFinished();

    std::string _handler;
    std::vector<int> _children;
    std::vector<std::string> _opened;
};

}  // namespace platform
