#include "homes/desktop/curl_library.hpp"

#include <dlfcn.h>

#include <mutex>

namespace platform {
namespace {

constexpr const char* LIBRARY = QV_CURL_LIBRARY;

template <typename Function>
bool Bind(void* handle, const char* name, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function) missing = name;
    return function != nullptr;
}

bool BindAll(void* handle, CurlLibrary& curl, std::string& missing) {
    return Bind(handle, "curl_easy_init", curl.easy_init, missing) &&
           Bind(handle, "curl_easy_cleanup", curl.easy_cleanup, missing) &&
           Bind(handle, "curl_easy_setopt", curl.easy_setopt, missing) &&
           Bind(handle, "curl_easy_getinfo", curl.easy_getinfo, missing) &&
           Bind(handle, "curl_easy_strerror", curl.easy_strerror, missing) &&
           Bind(handle, "curl_multi_init", curl.multi_init, missing) &&
           Bind(handle, "curl_multi_cleanup", curl.multi_cleanup, missing) &&
           Bind(handle, "curl_multi_add_handle", curl.multi_add_handle, missing) &&
           Bind(handle, "curl_multi_remove_handle", curl.multi_remove_handle, missing) &&
           Bind(handle, "curl_multi_perform", curl.multi_perform, missing) &&
           Bind(handle, "curl_multi_poll", curl.multi_poll, missing) &&
           Bind(handle, "curl_multi_wakeup", curl.multi_wakeup, missing) &&
           Bind(handle, "curl_multi_info_read", curl.multi_info_read, missing) &&
           Bind(handle, "curl_slist_append", curl.slist_append, missing) &&
           Bind(handle, "curl_slist_free_all", curl.slist_free_all, missing);
}

struct Loaded {
    CurlLibrary calls{};
    std::string error;  // empty when calls are bound
};

Loaded LoadOnce() {
    Loaded loaded;
    void* handle = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        loaded.error =
            std::string("cannot load ") + LIBRARY + (reason ? std::string(": ") + reason : std::string());
        return loaded;
    }
    std::string missing;
    using GlobalInit = decltype(&curl_global_init);
    GlobalInit globalInit = nullptr;
    if (!BindAll(handle, loaded.calls, missing) || !Bind(handle, "curl_global_init", globalInit, missing)) {
        loaded.error = std::string(LIBRARY) + " has no " + missing;
    } else if (const CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        loaded.error = std::string(LIBRARY) + " does not initialise: " + loaded.calls.easy_strerror(code);
    }
    return loaded;
}

}  // namespace

const CurlLibrary* CurlLibrary::Load(std::string& error) {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = LoadOnce(); });
    error = loaded.error;
    return loaded.error.empty() ? &loaded.calls : nullptr;
}

}  // namespace platform
