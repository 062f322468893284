// A blocking HTTP/1.1 client over one keep-alive connection to a loopback port, bounded in time:
// enough to play a device against a real server process and to notice a lost answer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace games::testing {

struct RawAnswer {
    int status = 0;
    std::string body;
};

// Connects at the first send and keeps the connection for later ones. A failed send or read closes
// it and the next call opens a new one; the failed request itself is not tried again.
class TinyHttpClient {
  public:
    explicit TinyHttpClient(int port, int timeoutMs = 5000) : _port(port), _timeoutMs(timeoutMs) {}
    ~TinyHttpClient() { Close(); }

    void Close() {
        if (_fd >= 0) close(_fd);
        _fd = -1;
        // Bytes left from the old connection would otherwise be read as the start of the next
        // answer.
        _buffer.clear();
    }

    // Nothing when the connection failed or closed before a whole answer came: the answer was lost.
    std::optional<RawAnswer> Send(const std::string& method, const std::string& path,
                                  const std::string& body = {}, const std::string& authorization = {}) {
        std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!authorization.empty()) request += "Authorization: " + authorization + "\r\n";
        // A POST or PUT without a body still states a Content-Length of 0.
        if (!body.empty() || method == "POST" || method == "PUT")
            request +=
                "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        return SendRaw(request + "\r\n" + body);
    }

    std::optional<RawAnswer> SendRaw(const std::string& bytes) {
        if (_fd < 0 && !Connect()) return std::nullopt;
        if (!WriteAll(bytes)) {
            Close();
            return std::nullopt;
        }
        auto answer = ReadAnswer();
        // An answer that comes after the timeout must not be taken for the next request's.
        if (!answer) Close();
        return answer;
    }

  private:
    bool Connect() {
        _fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(_port));
        int one = 1;
        // Lets a small request go out at once instead of waiting to be joined with more data.
        setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            Close();
            return false;
        }
        return true;
    }

    bool WriteAll(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed
            // peer an error here instead of a SIGPIPE that could end the process.
            const long n = send(_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Adds one chunk to _buffer. The timeout bounds each wait, not the whole answer; a timeout, an
    // error and a closed peer all give false.
    bool Fill() {
        pollfd p{_fd, POLLIN, 0};
        if (poll(&p, 1, _timeoutMs) <= 0) return false;
        char chunk[16384];
        const long n = recv(_fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        _buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    std::optional<RawAnswer> ReadAnswer() {
        std::size_t end;
        while ((end = _buffer.find("\r\n\r\n")) == std::string::npos)
            if (!Fill()) return std::nullopt;
        const std::string head = _buffer.substr(0, end);
        RawAnswer answer;
        // In "HTTP/1.1 200 OK" the status starts at index 9.
        answer.status = std::stoi(head.substr(9, 3));
        std::size_t length = 0;
        const auto at = head.find("Content-Length: ");
        if (at != std::string::npos) length = std::stoul(head.substr(at + 16));
        // The 4 is the blank line's "\r\n\r\n": a head of 40 bytes and a body of 5 need 49 in the
        // buffer. Without a Content-Length the body counts as empty.
        while (_buffer.size() < end + 4 + length)
            if (!Fill()) return std::nullopt;
        answer.body = _buffer.substr(end + 4, length);
        _buffer.erase(0, end + 4 + length);
        // Close also clears _buffer, so the body is copied out before it.
        if (head.find("Connection: close") != std::string::npos) Close();
        return answer;
    }

    int _port;
    int _timeoutMs;
    int _fd = -1;
    std::string _buffer;
};

}  // namespace games::testing
