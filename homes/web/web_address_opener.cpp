#include "homes/web/web_address_opener.hpp"

#include <emscripten.h>


namespace platform {
namespace {

// noopener: the store page gets no handle back to the game's page.
// clang-format off
EM_JS(int, qv_open_window, (const char* url), {
    if (typeof window === "undefined" || !window.open) return 0;
    window.open(UTF8ToString(url), "_blank", "noopener");
    return 1;
});
// clang-format on

}  // namespace

qv::Status WebAddressOpener::OpenURL(const std::string& url) {
    if (!IsAllowedAddress(url)) return qv::Fail("Refused to open address: " + url);
    if (!qv_open_window(url.c_str())) return qv::Fail("No browser window to open " + url);
    _opened.push_back(url);
    return {};
}

std::unique_ptr<AddressOpener> AddressOpener::ForThisHome() {
    return std::make_unique<WebAddressOpener>();
}

}  // namespace platform
