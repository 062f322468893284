#include "server/http/http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace http {

namespace {

std::string PeerAddress(int fd) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&storage)->sin_addr, text, sizeof text);
    else if (storage.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&storage)->sin6_addr, text, sizeof text);
    return text;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

HttpResponse Plain(int status, const std::string& reason) {
    return {status, "application/json", "{\"error\":\"" + reason + "\",\"message\":\"" + reason + "\"}", {}};
}

}  // namespace

HttpServer::HttpServer(HttpHandler& handler, HttpServerOptions options) : _handler(handler), _options(options) {}

HttpServer::~HttpServer() {
    if (_listener >= 0) close(_listener);
}

bool HttpServer::Listen(const ListenAddress& address) {
    _listener = OpenLoopbackListener(address, _port);
    return _listener >= 0;
}

void HttpServer::Run() {
    std::vector<std::thread> workers;
    for (int i = 0; i < std::max(1, _options.workers); ++i)
        workers.emplace_back([this] {
            while (auto item = _queue.Pop()) Serve(*item);
        });
    while (!_stopping) {
        pollfd p{_listener, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        const int fd = accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // A queue that long means the workers are far behind; a quick close lets the proxy try
        // another process rather than wait here.
        if (_queue.Waiting() >= _options.maxWaiting) {
            close(fd);
            continue;
        }
        _queue.Push({fd, Clock::now() + _options.requestTimeout});
    }
    _queue.Close();
    for (auto& worker : workers) worker.join();
}

void HttpServer::Stop() {
    _stopping = true;
    const std::lock_guard<std::mutex> lock(_openMutex);
    for (int fd : _open) shutdown(fd, SHUT_RD);
}

void HttpServer::Serve(ConnectionQueue::Item item) {
    {
        const std::lock_guard<std::mutex> lock(_openMutex);
        if (_stopping) shutdown(item.fd, SHUT_RD);
        _open.insert(item.fd);
    }
    {
        const std::string peer = PeerAddress(item.fd);
        ConnectionStream stream(item.fd, _options.tls, item.deadline);
        if (stream.Open())
            while (!_stopping && ServeOne(stream, peer)) {
            }
        // Out of the set before the stream closes the socket, so that Stop never shuts down a number
        // that another connection has been given since.
        const std::lock_guard<std::mutex> lock(_openMutex);
        _open.erase(item.fd);
    }
}

// One request and its answer; true when the connection may carry another.
bool HttpServer::ServeOne(ConnectionStream& stream, const std::string& peer) {
    if (!stream.HasBuffered()) stream.SetDeadline(Clock::now() + _options.idleTimeout);
    const std::string head = stream.ReadHead();
    if (head.empty()) return false;
    stream.SetDeadline(Clock::now() + _options.requestTimeout);
    auto request = ParseRequestHead(head);
    if (!request) {
        stream.Write(FormatResponse(Plain(400, "bad-request"), false));
        return false;
    }
    request->peer = peer;
    if (!request->Header("transfer-encoding").empty()) {
        stream.Write(FormatResponse(Plain(411, "length-required"), false));
        return false;
    }
    std::size_t length = 0;
    const std::string& lengthText = request->Header("content-length");
    if (!lengthText.empty()) {
        const auto [end, error] = std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
        if (error != std::errc{} || end != lengthText.data() + lengthText.size()) {
            stream.Write(FormatResponse(Plain(400, "bad-length"), false));
            return false;
        }
    }
    if (length > _handler.BodyLimit(*request)) {
        stream.Write(FormatResponse(Plain(413, "too-large"), false));
        return false;
    }
    if (length > 0 && Lower(request->Header("expect")) == "100-continue" &&
        !stream.Write("HTTP/1.1 100 Continue\r\n\r\n"))
        return false;
    if (!stream.ReadBody(length, request->body)) return false;
    const bool keepAlive = Lower(request->Header("connection")) != "close" && !_stopping;
    const HttpResponse response = _handler.Handle(*request);
    return stream.Write(FormatResponse(response, keepAlive)) && keepAlive;
}

}  // namespace http
