// One accepted connection, plain or over TLS, with a deadline that no byte a client sends (or fails to
// read) can push back: every read and write waits at most until it.
#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace http {

using Clock = std::chrono::steady_clock;

class ConnectionStream {
  public:
    // Takes the socket; with a TLS context the handshake is the first thing Open does.
    ConnectionStream(int fd, SSL_CTX* tls, Clock::time_point deadline);
    ~ConnectionStream();
    ConnectionStream(const ConnectionStream&) = delete;
    ConnectionStream& operator=(const ConnectionStream&) = delete;

    // The TLS handshake (nothing for a plain connection); false when it fails or the deadline passes.
    bool Open();
    // Up to `size` bytes; 0 when the peer closed, -1 on an error or at the deadline.
    long Read(char* buffer, std::size_t size);
    bool Write(const std::string& data);

    // Reads the request head up to and including the blank line (at most maxBytes); whatever came
    // after it stays buffered for ReadBody. Empty on failure, or when the peer closed before a byte.
    std::string ReadHead(std::size_t maxBytes = 8192);
    // Exactly `length` bytes of body after the head; false on failure.
    bool ReadBody(std::size_t length, std::string& body);

    // Holds the connection open without answering until the client leaves or the deadline passes.
    void HoldSilent();

    bool PastDeadline() const { return Clock::now() >= _deadline; }
    void ExtendDeadline(Clock::time_point deadline);
    void SetDeadline(Clock::time_point deadline) { _deadline = deadline; }
    // True when bytes wait already (a pipelined request, or TLS records read ahead), so no wait for
    // the next request is needed.
    bool HasBuffered() const { return !_pending.empty() || (_ssl && SSL_pending(_ssl) > 0); }
    int Fd() const { return _fd; }

  private:
    bool WaitReady(short events) const;
    template <class Step>
    int UntilDeadline(Step step);

    int _fd;
    SSL* _ssl = nullptr;
    Clock::time_point _deadline;
    std::string _pending;
};

// Milliseconds from now until the deadline, 0 once it has passed.
int MillisecondsLeft(Clock::time_point deadline);

}  // namespace http
