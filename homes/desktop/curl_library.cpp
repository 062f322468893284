/*
 * Turns a library file into a table of function pointers: the file is opened, each call is looked
 * up by name, and the library is initialised before the table is handed out. Load does this once
 * for the process and keeps the outcome, success or failure; Open does the work afresh on each
 * call.
 */
#include "homes/desktop/curl_library.hpp"

#include <dlfcn.h>

#include <mutex>

namespace platform {
namespace {

// Function is deduced from the variable passed in, so the untyped address takes on that variable's
// exact signature.
template <typename Function>
bool Bind(void* handle, const char* name, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function) missing = name;
    return function != nullptr;
}

bool BindAll(void* handle, CurlLibrary& curl, std::string& missing) {
    // The chain stops at the first name not found, so missing holds that one.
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

}  // namespace

std::optional<CurlLibrary> CurlLibrary::Open(const char* file, std::string& error) {
    // RTLD_NOW resolves the library's own functions here, so a lack shows as a failed load and not
    // in the middle of a transfer.
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        error = std::string("cannot load ") + file + (reason ? std::string(": ") + reason : std::string());
        return std::nullopt;
    }
    CurlLibrary calls{};
    std::string missing;
    decltype(&curl_global_init) globalInit = nullptr;
    if (!BindAll(handle, calls, missing) || !Bind(handle, "curl_global_init", globalInit, missing)) {
        error = std::string(file) + " has no " + missing;
        return std::nullopt;
    }
    // easy_strerror is already bound at this point, so it can word the failure.
    if (const CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        error = std::string(file) + " does not initialise: " + calls.easy_strerror(code);
        return std::nullopt;
    }
    // The handle stays open, since the pointers lead into the library.
    return calls;
}

const CurlLibrary* CurlLibrary::Load(std::string& error) {
    static std::once_flag once;
    static std::optional<CurlLibrary> loaded;
    static std::string why;
    // Callers on other threads wait here until the first has finished; after that the statics are
    // only read.
    std::call_once(once, [] { loaded = Open(QV_CURL_LIBRARY, why); });
    error = why;
    return loaded ? &*loaded : nullptr;
}

}  // namespace platform
