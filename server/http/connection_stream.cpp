/*
 * Carries the bytes of one socket, plain or TLS, against a deadline that covers the whole exchange
 * and not each call. The socket is non-blocking: a step is tried first, and WaitReady then polls
 * for no longer than the time left. The stream owns the descriptor and closes it when destroyed.
 * Open comes first, then ReadHead, then ReadBody; bytes read past the head wait in _pending, which
 * Read itself does not look at.
 */
#include "server/http/connection_stream.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace http {

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A passed deadline gives 0 and never a negative number, which poll would take as waiting
    // without limit.
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

ConnectionStream::ConnectionStream(int fd, SSL_CTX* tls, Clock::time_point deadline)
    : _fd(fd), _deadline(deadline) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (tls) {
        _ssl = SSL_new(tls);
        if (_ssl) SSL_set_fd(_ssl, fd);
    }
}

ConnectionStream::~ConnectionStream() {
    if (_ssl) {
        SSL_shutdown(_ssl);
        SSL_free(_ssl);
    }
    close(_fd);
}

void ConnectionStream::ExtendDeadline(Clock::time_point deadline) {
    // Taking the later time means a call can lengthen the deadline but not shorten it.
    _deadline = std::max(_deadline, deadline);
}

bool ConnectionStream::WaitReady(short events) const {
    for (;;) {
        const int left = MillisecondsLeft(_deadline);
        if (left == 0) return false;
        pollfd p{_fd, events, 0};
        const int ready = poll(&p, 1, left);
        // A hang-up or socket error also counts as ready; the read or write that follows reports
        // it.
        if (ready > 0) return true;
        // After a signal the time left is worked out afresh, so interruptions do not stretch the
        // wait.
        if (ready == 0 || errno != EINTR) return false;
    }
}

// Runs one OpenSSL step on the non-blocking socket until it gets through or the deadline passes.
template <class Step>
int ConnectionStream::UntilDeadline(Step step) {
    for (;;) {
        const int n = step();
        if (n > 0) return n;
        const int error = SSL_get_error(_ssl, n);
        const short events = error == SSL_ERROR_WANT_READ    ? POLLIN
                             : error == SSL_ERROR_WANT_WRITE ? POLLOUT
                                                             : 0;
        // Mirrors recv for the callers: 0 when the peer closed the TLS session in order, -1 for an
        // error or a passed deadline.
        if (events == 0 || !WaitReady(events)) return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }
}

bool ConnectionStream::Open() {
    if (!_ssl) return _fd >= 0;
    return UntilDeadline([this] { return SSL_accept(_ssl); }) == 1;
}

long ConnectionStream::Read(char* buffer, std::size_t size) {
    const int want = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
    if (_ssl) return UntilDeadline([&] { return SSL_read(_ssl, buffer, want); });
    for (;;) {
        const long n = recv(_fd, buffer, static_cast<std::size_t>(want), 0);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitReady(POLLIN)) return -1;
    }
}

bool ConnectionStream::Write(const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const std::size_t left = data.size() - sent;
        long n;
        if (_ssl) {
            // OpenSSL wants an unfinished write repeated with the same arguments; sent and left
            // stay unchanged until the step gets through.
            n = UntilDeadline([&] {
                return SSL_write(_ssl, data.data() + sent,
                                 static_cast<int>(std::min<std::size_t>(left, INT_MAX)));
            });
        } else {
            // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE
            // could end the process.
            n = send(_fd, data.data() + sent, left, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!WaitReady(POLLOUT)) return false;
                continue;
            }
        }
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string ConnectionStream::ReadHead(std::size_t maxBytes) {
    std::string head = std::move(_pending);
    _pending.clear();
    char buffer[4096];
    // A head ends at an empty line; some clients end their lines with a bare LF.
    const auto headEnd = [&]() -> std::size_t {
        const std::size_t crlf = head.find("\r\n\r\n"), lf = head.find("\n\n");
        // npos is the largest value, so min picks whichever end comes first: in "GET /
        // HTTP/1.1\n\n" the LF pair is at 14 and the head ends at 16.
        return std::min(crlf == std::string::npos ? crlf : crlf + 4, lf == std::string::npos ? lf : lf + 2);
    };
    std::size_t end;
    while ((end = headEnd()) == std::string::npos) {
        // An empty result stands for a head that is too long, a closed connection or a passed
        // deadline alike.
        if (head.size() >= maxBytes) return {};
        const long n = Read(buffer, sizeof buffer);
        if (n <= 0) return {};
        head.append(buffer, static_cast<std::size_t>(n));
    }
    // A read may bring in part of the body or the next request; ReadBody or the next ReadHead
    // starts from it.
    _pending = head.substr(end);
    head.resize(end);
    return head;
}

bool ConnectionStream::ReadBody(std::size_t length, std::string& body) {
    body = _pending.substr(0, std::min(length, _pending.size()));
    _pending.erase(0, body.size());
    char buffer[16384];
    while (body.size() < length) {
        // Asks for no more than is missing: with length 10 and 4 bytes pending it reads at most 6,
        // so a following request stays in the socket.
        const long n = Read(buffer, std::min(sizeof buffer, length - body.size()));
        if (n <= 0) return false;
        body.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

void ConnectionStream::HoldSilent() {
    while (!PastDeadline()) {
        pollfd p{_fd, POLLIN, 0};
        // Polls in slices of 100 ms and returns early once the client sends something or closes,
        // or poll fails.
        if (poll(&p, 1, 100) != 0) return;
    }
}

}  // namespace http
