/*
 * Sends one request at a time and cuts its answer out of a byte buffer that outlives the call.
 * Send connects on first use, writes the request, then calls Fill until the headers and the
 * counted body are in the buffer. A failed connect, write or read ends in Close, so the next Send
 * starts on a new connection with an empty buffer.
 */
#include "bench/games-server/tls_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

SSL_CTX* TlsClient::MakeContext(const std::string& caFile) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx || SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr) != 1) return nullptr;
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    return ctx;
}

void TlsClient::Close() {
    // SSL_set_fd leaves the socket's ownership here, so SSL_free does not close it and the
    // descriptor needs its own close.
    if (_ssl) SSL_free(_ssl);
    if (_fd >= 0) close(_fd);
    _ssl = nullptr;
    _fd = -1;
    _buffer.clear();
}

bool TlsClient::Connect() {
    _fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(_port));
    int one = 1;
    setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval timeout{5, 0};
    setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (connect(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
    _ssl = SSL_new(_ctx);
    SSL_set_fd(_ssl, _fd);
    SSL_set1_host(_ssl, "127.0.0.1");
    return SSL_connect(_ssl) == 1;
}

bool TlsClient::Fill() {
    char chunk[16384];
    const int n = SSL_read(_ssl, chunk, sizeof chunk);
    if (n <= 0) return false;
    _buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::optional<TlsAnswer> TlsClient::Send(const std::string& method, const std::string& path,
                                         const std::string& body, const std::string& authorization) {
    // A failed handshake leaves _ssl set; without Close the next Send would skip Connect and write
    // to a dead session.
    if (!_ssl && !Connect()) {
        Close();
        return std::nullopt;
    }
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!authorization.empty()) request += "Authorization: " + authorization + "\r\n";
    request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    if (SSL_write(_ssl, request.data(), static_cast<int>(request.size())) !=
        static_cast<int>(request.size())) {
        Close();
        return std::nullopt;
    }
    std::size_t end;
    while ((end = _buffer.find("\r\n\r\n")) == std::string::npos)
        if (!Fill()) {
            Close();
            return std::nullopt;
        }
    const std::string head = _buffer.substr(0, end);
    TlsAnswer answer;
    // In "HTTP/1.1 200 OK" the code starts at offset 9, giving 200.
    answer.status = std::stoi(head.substr(9, 3));
    std::size_t length = 0;
    const auto at = head.find("Content-Length: ");
    if (at != std::string::npos) length = std::stoul(head.substr(at + 16));
    // With end = 100 and length = 20, this reads until 124 bytes are held; the body starts at 104.
    // Without a Content-Length match, length stays 0 and the body is empty.
    while (_buffer.size() < end + 4 + length)
        if (!Fill()) {
            Close();
            return std::nullopt;
        }
    answer.body = _buffer.substr(end + 4, length);
    _buffer.erase(0, end + 4 + length);
    if (head.find("Connection: close") != std::string::npos) Close();
    return answer;
}
