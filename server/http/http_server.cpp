/*
 * Serves HTTP with one accepting thread, a pool of workers and a poller for idle connections. Run
 * accepts a socket and queues it in _ready; Work takes it, serves it through ServeOne and either
 * closes it or hands it to Park. Poll returns a parked connection to _ready when its socket stirs,
 * or drops it once idle too long. The unique_ptr moves along this path, so one thread at a time
 * owns a connection. _open counts connections from accept until they are dropped, and _stopping
 * ends the three kinds of loop.
 */
#include "server/http/http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace http {

namespace {

// Gives an empty string when the socket has no peer any more or the family is neither IPv4 nor
// IPv6.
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

// The reason goes into the JSON unescaped, so pass only fixed words without quotes or backslashes.
HttpResponse Plain(int status, const std::string& reason) {
    return {status, "application/json", "{\"error\":\"" + reason + "\",\"message\":\"" + reason + "\"}", {}};
}

}  // namespace

HttpServer::HttpServer(HttpHandler& handler, HttpServerOptions options)
    : _handler(handler), _options(options) {
    _epoll = epoll_create1(EPOLL_CLOEXEC);
    // Nothing reads this eventfd, so after Stop writes to it, it stays readable and epoll_wait
    // keeps returning at once.
    _wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = _wake;
    epoll_ctl(_epoll, EPOLL_CTL_ADD, _wake, &event);
}

// The threads use these descriptors, so Run must have returned before the server is destroyed.
HttpServer::~HttpServer() {
    if (_listener >= 0) close(_listener);
    close(_wake);
    close(_epoll);
}

bool HttpServer::Listen(const ListenAddress& address) {
    _listener = OpenLoopbackListener(address, _port);
    return _listener >= 0;
}

void HttpServer::Stop() {
    // The flag is set before _busyMutex is taken. A worker checks it under the same mutex when it
    // adds its socket, so either this loop finds the socket or the worker shuts it down itself.
    // Only the reading side is shut, so an answer under way can still be written.
    _stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(_wake, &one, sizeof one);
    const std::lock_guard<std::mutex> lock(_busyMutex);
    for (int fd : _busy) shutdown(fd, SHUT_RD);
}

void HttpServer::Run() {
    std::vector<std::thread> workers;
    for (int i = 0; i < std::max(1, _options.workers); ++i) workers.emplace_back([this] { Work(); });
    std::thread poller([this] { Poll(); });
    while (!_stopping) {
        pollfd p{_listener, POLLIN, 0};
        // The 200 ms limit bounds how long a Stop can go unnoticed while no client connects.
        if (poll(&p, 1, 200) <= 0) continue;
        const int fd = accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Only this thread raises _open, so the count cannot pass the limit between this test and
        // the increment.
        if (_open >= _options.maxConnections) {
            close(fd);
            continue;
        }
        ++_open;
        auto connection = std::make_unique<Connection>();
        connection->peer = PeerAddress(fd);
        // The deadline starts at accept, so time spent in the queue counts against the handshake
        // and the first head.
        connection->stream =
            std::make_unique<ConnectionStream>(fd, _options.tls, Clock::now() + _options.requestTimeout);
        _ready.Push(std::move(connection));
    }
    _ready.Close();
    for (auto& worker : workers) worker.join();
    poller.join();
    // Cleared only after the joins, because a worker that tested _stopping just before Stop may
    // still park a connection.
    const std::lock_guard<std::mutex> lock(_parkedMutex);
    _parked.clear();
}

void HttpServer::Work() {
    while (auto item = _ready.Pop()) {
        ConnectionPtr connection = std::move(*item);
        const int fd = connection->stream->Fd();
        {
            const std::lock_guard<std::mutex> lock(_busyMutex);
            if (_stopping) shutdown(fd, SHUT_RD);
            _busy.insert(fd);
        }
        bool keep = true;
        // A connection coming back from the poller is already opened, so the handshake runs once.
        if (!connection->opened) keep = connection->opened = connection->stream->Open();
        while (keep && !_stopping) {
            keep = ServeOne(*connection);
            // Bytes already read ahead no longer show on the socket, so epoll would not report
            // them; such a request must be served before parking.
            if (!keep || !connection->stream->HasBuffered()) break;
        }
        {
            // Out of the set before the socket may close, so that Stop never shuts down a number that
            // another connection has been given since.
            const std::lock_guard<std::mutex> lock(_busyMutex);
            _busy.erase(fd);
        }
        if (keep && !_stopping) {
            Park(std::move(connection));
        } else {
            // Destroyed before the count drops, so its place is not given away while it still
            // exists.
            connection.reset();
            --_open;
        }
    }
}

// An idle keep-alive connection waits in the poller until its next request comes or it has been idle
// too long.
void HttpServer::Park(ConnectionPtr connection) {
    const int fd = connection->stream->Fd();
    connection->idleUntil = Clock::now() + _options.idleTimeout;
    {
        const std::lock_guard<std::mutex> lock(_parkedMutex);
        _parked[fd] = std::move(connection);
    }
    epoll_event event{};
    // A client that leaves also wakes the poller; a worker then reads an empty head and closes.
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    event.data.fd = fd;
    if (epoll_ctl(_epoll, EPOLL_CTL_ADD, fd, &event) != 0) epoll_ctl(_epoll, EPOLL_CTL_MOD, fd, &event);
}

void HttpServer::Poll() {
    epoll_event events[64];
    auto nextSweep = Clock::now() + std::chrono::seconds(1);
    while (!_stopping) {
        const int count = epoll_wait(_epoll, events, 64, 500);
        for (int i = 0; i < count; ++i) {
            const int fd = events[i].data.fd;
            if (fd == _wake) continue;
            // Removed before the push: afterwards a worker could have parked the socket again, and
            // this would delete the new registration.
            epoll_ctl(_epoll, EPOLL_CTL_DEL, fd, nullptr);
            ConnectionPtr connection;
            {
                const std::lock_guard<std::mutex> lock(_parkedMutex);
                const auto found = _parked.find(fd);
                if (found == _parked.end()) continue;
                connection = std::move(found->second);
                _parked.erase(found);
            }
            // The deadline of the previous request may have passed while the connection was idle.
            connection->stream->SetDeadline(Clock::now() + _options.requestTimeout);
            _ready.Push(std::move(connection));
        }
        // Sweeps run 1 to about 1.5 seconds apart, since a wait lasts up to 500 ms. With an idle
        // timeout of 30 s, a connection goes after 30 to about 31.5 s.
        if (Clock::now() < nextSweep) continue;
        nextSweep = Clock::now() + std::chrono::seconds(1);
        const std::lock_guard<std::mutex> lock(_parkedMutex);
        for (auto it = _parked.begin(); it != _parked.end();) {
            if (it->second->idleUntil > Clock::now()) {
                ++it;
                continue;
            }
            epoll_ctl(_epoll, EPOLL_CTL_DEL, it->first, nullptr);
            it = _parked.erase(it);
            --_open;
        }
    }
}

// One request and its answer; true when the connection may carry another.
bool HttpServer::ServeOne(Connection& connection) {
    ConnectionStream& stream = *connection.stream;
    const std::string head = stream.ReadHead();
    if (head.empty()) return false;
    // The head was read under the earlier deadline; body, handler and answer share this new one.
    stream.SetDeadline(Clock::now() + _options.requestTimeout);
    auto request = ParseRequestHead(head);
    if (!request) {
        stream.Write(FormatResponse(Plain(400, "bad-request"), false));
        return false;
    }
    request->peer = connection.peer;
    // Bodies are read by length alone, so a chunked one is refused. The connection closes because
    // the start of the next request cannot be found.
    if (!request->Header("transfer-encoding").empty()) {
        stream.Write(FormatResponse(Plain(411, "length-required"), false));
        return false;
    }
    std::size_t length = 0;
    const std::string& lengthText = request->Header("content-length");
    if (!lengthText.empty()) {
        // The whole text must be digits that fit: "12a", "-1" and an overflowing number all get
        // 400. An absent header leaves the length 0.
        const auto [end, error] =
            std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
        if (error != std::errc{} || end != lengthText.data() + lengthText.size()) {
            stream.Write(FormatResponse(Plain(400, "bad-length"), false));
            return false;
        }
    }
    // The handler judges the head, with peer filled in and body still empty.
    if (length > _handler.BodyLimit(*request)) {
        stream.Write(FormatResponse(Plain(413, "too-large"), false));
        return false;
    }
    // Such a client may hold its body back until told to go on, so this comes after the length is
    // accepted and before ReadBody.
    if (length > 0 && Lower(request->Header("expect")) == "100-continue" &&
        !stream.Write("HTTP/1.1 100 Continue\r\n\r\n"))
        return false;
    if (!stream.ReadBody(length, request->body)) return false;
    // Fixed before the handler runs, so the header sent and the value returned agree. Nothing here
    // catches exceptions, so Handle must not throw.
    const bool keepAlive = Lower(request->Header("connection")) != "close" && !_stopping;
    const HttpResponse response = _handler.Handle(*request);
    return stream.Write(FormatResponse(response, keepAlive)) && keepAlive;
}

}  // namespace http
