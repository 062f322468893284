// The promotion server answers a page from another origin the way a browser needs: every answer
// allows any origin, and a preflight is answered for GET.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "support/promo_server.hpp"

namespace {

using testing_support::PromoServer;
using testing_support::TestCertificates;

// The status stays 0 when the transfer fails, which matches no expected status, so a dead
// connection shows up as a failed case. A header name that arrives twice keeps its last value.
struct Answer {
    long status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
};

// libcurl calls this once per header line, with bytes that are not null-terminated, hence the
// explicit length. The status line and the closing blank line normally hold no colon and are
// skipped.
std::size_t CollectHeader(char* data, std::size_t size, std::size_t count, void* user) {
    std::string line(data, size * count);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // For "Allow: GET\r\n" the colon is at 5, begin is 7 and end is 9, so three characters,
        // "GET", are kept. For "X:\r\n" begin is 2 and end is 1, which gives an empty value.
        const auto begin = line.find_first_not_of(' ', colon + 1);
        const auto end = line.find_last_not_of("\r\n");
        static_cast<Answer*>(user)->headers[name] = line.substr(begin, end - begin + 1);
    }
    // Any other count makes libcurl abort the transfer.
    return size * count;
}

// Without a write callback libcurl would print the body to standard output.
std::size_t Discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

Answer Ask(const std::string& method, const std::string& url, const std::vector<std::string>& headers) {
    Answer answer;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    // Appending to null starts a new list.
    curl_slist* list = nullptr;
    for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // This replaces only the method word; libcurl still handles the exchange as a GET, so OPTIONS
    // needs no other setup.
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
    // libcurl keeps the pointer and does not copy the list, so it may be freed only after the
    // transfer.
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, TestCertificates::Get().caCert.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &answer);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Discard);
    if (curl_easy_perform(curl.get()) == CURLE_OK)
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &answer.status);
    curl_slist_free_all(list);
    return answer;
}

TEST(PromoServerCorsTest, AnswersAllowOtherOriginsAndPreflightsSucceed) {
    ASSERT_TRUE(TestCertificates::Get().ok);
    PromoServer server(TestCertificates::Get().server, {"--fault", "notfound", "--fault-path", "/pictures/"});
    ASSERT_NE(server.port(), 0);
    const std::string origin = "Origin: http://127.0.0.1:8123";

    struct Case {
        const char* name;
        std::string method, path;
        std::vector<std::string> headers;
        long status;
        std::map<std::string, std::string> expected;
    };
    // The expected map holds only what a case needs beyond the allowed origin. The last case asks
    // for names with a tab and a semicolon, which no header name may contain.
    const Case cases[] = {
        {"the answer", "GET", "/cross/?title=t&platform=web&lang=en", {origin}, 200, {}},
        {"a refused query", "GET", "/cross/?title=t", {origin}, 400, {}},
        {"a fault", "GET", "/pictures/promo.png", {origin}, 404, {}},
        {"a preflight",
         "OPTIONS",
         "/cross/?title=t&platform=web&lang=en",
         {origin, "Access-Control-Request-Method: GET", "Access-Control-Request-Headers: x-requested-with"},
         204,
         {{"access-control-allow-methods", "GET"}, {"access-control-allow-headers", "x-requested-with"}}},
        {"a preflight asking for odd header names",
         "OPTIONS",
         "/cross/",
         {origin, "Access-Control-Request-Method: GET", "Access-Control-Request-Headers: a\tb;c"},
         204,
         {{"access-control-allow-methods", "GET"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = Ask(c.method, server.Url(c.path), c.headers);
        EXPECT_EQ(answer.status, c.status);
        // A missing header reads as empty text, because at() would throw.
        EXPECT_EQ(answer.headers.count("access-control-allow-origin")
                      ? answer.headers.at("access-control-allow-origin")
                      : "",
                  "*");
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(answer.headers.count(name) ? answer.headers.at(name) : "", value) << name;
        // The loop above checks only listed headers, so an unwanted echo of the requested names
        // would pass unnoticed without this.
        if (c.expected.count("access-control-allow-headers") == 0) {
            EXPECT_EQ(answer.headers.count("access-control-allow-headers"), 0u);
        }
    }
}

}  // namespace
