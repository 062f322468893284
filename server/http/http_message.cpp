/*
 * Turns the raw text of a request head into an HttpRequest, and an HttpResponse back into bytes.
 * ParseRequestHead splits the request line and stores header names in lower case, which is why
 * lookups through Header need a lower-case name. It leaves body and peer empty for the caller to
 * fill. HeaderValue works apart from that and searches raw text directly. A malformed head comes
 * back as nullopt, not as an exception.
 */
#include "server/http/http_message.hpp"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace http {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// An empty name fails. The lambda takes unsigned char because std::isalnum is undefined for
// negative values, which a plain char holding a byte above 127 may have.
bool IsToken(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) ||
               std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

}  // namespace

// The shared empty string lets an absent header be returned by reference too. A found value
// belongs to the request, so the reference must not outlive it.
const std::string& HttpRequest::Header(const std::string& lowerName) const {
    static const std::string none;
    const auto found = headers.find(lowerName);
    return found == headers.end() ? none : found->second;
}

// The first match wins: for "a=1&b&a=2", "a" gives "1" and "b" gives an empty string, which
// differs from the nullopt of an absent key. Only the first '=' splits, so "a=1=2" gives "1=2".
std::optional<std::string> HttpRequest::QueryValue(const std::string& key) const {
    std::istringstream in(query);
    std::string pair;
    while (std::getline(in, pair, '&')) {
        const auto eq = pair.find('=');
        if (pair.substr(0, eq) == key) return eq == std::string::npos ? std::string{} : pair.substr(eq + 1);
    }
    return std::nullopt;
}

std::optional<HttpRequest> ParseRequestHead(const std::string& head) {
    HttpRequest request;
    std::istringstream in(head);
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream first(line);
    std::string version, extra;
    first >> request.method >> request.target >> version;
    // The target must start with '/', so an absolute URL or "*" is refused, as is a fourth word on
    // the line.
    if (!IsToken(request.method) || request.target.empty() || request.target[0] != '/' ||
        version.rfind("HTTP/1.", 0) != 0 || (first >> extra))
        return std::nullopt;
    // "/a?b=1" gives path "/a" and query "b=1". Without a '?', find returns npos and the path is
    // the whole target.
    const auto question = request.target.find('?');
    request.path = request.target.substr(0, question);
    if (question != std::string::npos) request.query = request.target.substr(question + 1);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) break;
        const auto colon = line.find(':');
        // The name is checked untrimmed, so "Host : x" and a folded line starting with a blank are
        // both refused.
        if (colon == std::string::npos || !IsToken(line.substr(0, colon))) return std::nullopt;
        const std::string name = Lower(line.substr(0, colon));
        const std::string value = Trimmed(line.substr(colon + 1));
        // Two lengths (or a length and a chunked body) are how requests are smuggled past a proxy.
        if (request.headers.count(name) && (name == "content-length" || name == "transfer-encoding"))
            return std::nullopt;
        // For other repeated headers the last value replaces the earlier one.
        request.headers[name] = value;
    }
    // HTTP/1.0 closes unless the client asks otherwise. Writing that into the headers lets the
    // server test for "close" alone, whatever the version.
    if (version == "HTTP/1.0" && Lower(request.Header("connection")) != "keep-alive")
        request.headers["connection"] = "close";
    return request;
}

const char* ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 411:
            return "Length Required";
        case 413:
            return "Content Too Large";
        case 415:
            return "Unsupported Media Type";
        case 422:
            return "Unprocessable Content";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

std::string FormatResponse(const HttpResponse& response, bool keepAlive) {
    std::string out =
        "HTTP/1.1 " + std::to_string(response.status) + ' ' + ReasonPhrase(response.status) + "\r\n";
    if (!response.contentType.empty()) out += "Content-Type: " + response.contentType + "\r\n";
    // The length counts the body's bytes; on a kept connection it is how the client finds where
    // the next answer starts.
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += response.extraHeaders;
    out += "\r\n";
    out += response.body;
    return out;
}

// Here the first match wins, unlike in ParseRequestHead. The scan does not stop at a blank line,
// so pass only the head, or a body line could match.
std::string HeaderValue(const std::string& head, const std::string& name) {
    std::istringstream in(head);
    std::string line;
    const std::string lowerName = Lower(name);
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos || Lower(line.substr(0, colon)) != lowerName) continue;
        return Trimmed(line.substr(colon + 1));
    }
    return {};
}

}  // namespace http
