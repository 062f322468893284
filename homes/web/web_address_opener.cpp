#include "homes/web/web_address_opener.hpp"

#include <emscripten.h>

#include "engine/log.hpp"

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

bool WebAddressOpener::OpenURL(const std::string& url) {
    if (!IsAllowedAddress(url)) {
        engine::LogWarning("Refused to open address: " + url);
        return false;
    }
    if (!qv_open_window(url.c_str())) {
        engine::LogWarning("No browser window to open " + url);
        return false;
    }
    _opened.push_back(url);
    return true;
}

std::unique_ptr<AddressOpener> AddressOpener::ForThisHome() {
    return std::make_unique<WebAddressOpener>();
}

}  // namespace platform
