#include "platform/address_opener.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform {

namespace {

constexpr std::array<std::string_view, 4> ALLOWED_SCHEMES{"market", "itms-apps", "https", "http"};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool AddressOpener::IsAllowedAddress(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || url.size() > 4096) return false;
    const std::string_view scheme = url.substr(0, colon);
    const bool known = std::any_of(ALLOWED_SCHEMES.begin(), ALLOWED_SCHEMES.end(),
                                   [&](std::string_view s) { return EqualsIgnoringCase(s, scheme); });
    if (!known || url.substr(colon + 1, 2) != "//" || url.size() <= colon + 3) return false;
    // The store search address holds a space, which is harmless: handlers get the address as one
    // argument, never through a shell. Control codes are refused.
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

}  // namespace platform
