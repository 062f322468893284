// libcurl's calls the desktop's transport makes, from the library loaded on the first request rather
// than at start: libcurl brings some thirty libraries of its own (TLS, Kerberos, LDAP, SSH...), which
// a window that has not asked for anything on the network need not map and bind.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>

namespace platform {

struct CurlLibrary {
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_wakeup) multi_wakeup;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;

    // Loads and initialises the build's libcurl once; nullptr, with the reason in `error` (the same on
    // every later call), when it is missing, lacks a call or does not initialise.
    static const CurlLibrary* Load(std::string& error);
    // The calls of the library `file`, initialised; nothing, with the reason, as for Load.
    static std::optional<CurlLibrary> Open(const char* file, std::string& error);
};

}  // namespace platform
