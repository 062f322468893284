// An HTTP/1.1 request as a server reads it and the answer it writes.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace http {

struct HttpRequest {
    std::string method;
    std::string target;  // as sent: path and query
    std::string path;
    std::string query;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string peer;  // the address the connection came from

    // The header's value, empty when absent.
    const std::string& Header(const std::string& lowerName) const;
    // The value of `key` in the query, undecoded; nothing when absent.
    std::optional<std::string> QueryValue(const std::string& key) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::string extraHeaders;  // whole lines, each ending in \r\n
};

// Parses a request head (the request line and the headers, up to the blank line). Nothing when it is
// not a well-formed HTTP/1.x head.
std::optional<HttpRequest> ParseRequestHead(const std::string& head);

// The reason phrase of a status the servers here use.
const char* ReasonPhrase(int status);

// The whole answer as bytes; `keepAlive` says whether the connection stays open after it.
std::string FormatResponse(const HttpResponse& response, bool keepAlive);

// A header's value in a raw head, matched without regard to case; empty when absent.
std::string HeaderValue(const std::string& head, const std::string& name);

}  // namespace http
