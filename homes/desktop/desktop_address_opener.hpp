// Opens allowed addresses with the desktop's handler (xdg-open), started directly, without a shell.
#pragma once

#include <string>
#include <vector>

#include "platform/address_opener.hpp"

namespace platform {

class DesktopAddressOpener : public AddressOpener {
  public:
    // handler: the program to start with the address as its one argument.
    explicit DesktopAddressOpener(std::string handler = "xdg-open") : _handler(std::move(handler)) {}
    ~DesktopAddressOpener() override;
    qv::Status OpenURL(const std::string& url) override;

    // Every address handed to the handler, in order.
    const std::vector<std::string>& opened() const { return _opened; }

  private:
    void ReapFinished();

    std::string _handler;
    std::vector<int> _children;
    std::vector<std::string> _opened;
};

}  // namespace platform
