// A small threaded HTTP/1.1 server on loopback: a fixed pool of workers, keep-alive, a deadline for each
// request and for an idle connection, a body cap the handler chooses before the body is read, and plain
// HTTP or (with a TLS context) HTTPS. The handler runs on a worker thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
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
    SSL_CTX* tls = nullptr;  // HTTPS when set
    std::chrono::milliseconds requestTimeout{10000};  // head and body of one request, and its answer
    std::chrono::milliseconds idleTimeout{30000};     // between two requests on one connection
    std::size_t maxWaiting = 1024;                    // connections queued for a worker; more are closed
};

class HttpServer {
  public:
    HttpServer(HttpHandler& handler, HttpServerOptions options);
    ~HttpServer();

    // Binds the address; false (errno set) when it cannot. `Port()` is the port bound.
    bool Listen(const ListenAddress& address);
    int Port() const { return _port; }

    // Serves until Stop is called (from any thread or a signal handler's helper thread).
    void Run();
    // Stops taking connections and ends the idle ones at once; a request being served finishes.
    void Stop();

  private:
    void Serve(ConnectionQueue::Item item);
    bool ServeOne(ConnectionStream& stream, const std::string& peer);

    HttpHandler& _handler;
    HttpServerOptions _options;
    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    ConnectionQueue _queue;
    std::mutex _openMutex;
    std::set<int> _open;  // connections a worker holds
};

}  // namespace http
