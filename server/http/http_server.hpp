// A small threaded HTTP/1.1 server on loopback: a fixed pool of workers, keep-alive, a deadline for each
// request and for an idle connection, a body cap the handler chooses before the body is read, and plain
// HTTP or (with a TLS context) HTTPS. A worker holds a connection only while it serves a request; idle
// keep-alive connections wait in one poller thread, so a proxy may keep many open to few workers. The
// handler runs on a worker thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "server/http/connection_queue.hpp"
#include "server/http/http_message.hpp"
#include "server/http/loopback_listener.hpp"

namespace http {

class HttpHandler {
  public:
    virtual ~HttpHandler() = default;
    // The largest body this request may carry, judged from its head; a longer one is answered 413.
    virtual std::size_t BodyLimit(const HttpRequest& head) const = 0;
    virtual HttpResponse Handle(const HttpRequest& request) = 0;
};

struct HttpServerOptions {
    int workers = 8;
    SSL_CTX* tls = nullptr;                           // HTTPS when set
    std::chrono::milliseconds requestTimeout{10000};  // the handshake, or one request with its answer
    std::chrono::milliseconds idleTimeout{30000};     // between two requests on one connection
    std::size_t maxConnections = 4096;                // open at once; more are closed at once
};

class HttpServer {
  public:
    HttpServer(HttpHandler& handler, HttpServerOptions options);
    ~HttpServer();

    // Binds the address; false (errno set) when it cannot. `Port()` is the port bound.
    bool Listen(const ListenAddress& address);
    int Port() const { return _port; }

    // Serves until Stop is called.
    void Run();
    // Stops taking connections and ends the idle ones at once; a request being served finishes.
    void Stop();

  private:
    struct Connection {
        std::unique_ptr<ConnectionStream> stream;
        std::string peer;
        bool opened = false;
        Clock::time_point idleUntil;
    };
    using ConnectionPtr = std::unique_ptr<Connection>;

    void Work();
    void Poll();
    bool ServeOne(Connection& connection);
    void Park(ConnectionPtr connection);

    HttpHandler& _handler;
    HttpServerOptions _options;
    int _listener = -1;
    int _port = 0;
    int _epoll = -1;
    int _wake = -1;  // an eventfd that ends the poller's wait
    std::atomic<bool> _stopping{false};
    std::atomic<std::size_t> _open{0};
    BlockingQueue<ConnectionPtr> _ready;
    std::mutex _parkedMutex;
    std::map<int, ConnectionPtr> _parked;  // idle connections by socket, waited on by the poller
    std::mutex _busyMutex;
    std::set<int> _busy;  // sockets a worker holds
};

}  // namespace http
