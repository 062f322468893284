/*
 * Turns a configured address into a listening TCP socket that only the local machine can reach.
 * ParseLoopbackAddress accepts text and yields a ListenAddress, which OpenLoopbackListener binds.
 * The socket address is built from the loopback constants, not from the host text: "::1" selects
 * IPv6 and any other host means 127.0.0.1.
 */
#include "server/http/loopback_listener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>

namespace http {

namespace {

// The whole text must be a number from 0 to 65535, so the later cast to 16 bits loses nothing.
// "80x", "-1" and "" give nullopt.
std::optional<int> ReadPort(const std::string& text) {
    int port = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc{} || end != text.data() + text.size() || port < 0 || port > 65535)
        return std::nullopt;
    return port;
}

}  // namespace

std::optional<ListenAddress> ParseLoopbackAddress(const std::string& text) {
    std::string host = "127.0.0.1";
    std::string port = text;
    // Tested first because the address itself holds colons; the prefix is 6 characters, so
    // "[::1]:8080" leaves "8080". An unbracketed "::1" falls to the branch below, splits into host
    // ":" and is refused.
    if (text.rfind("[::1]:", 0) == 0) {
        host = "::1";
        port = text.substr(6);
    } else if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host == "localhost") host = "127.0.0.1";
        if (host != "127.0.0.1") return std::nullopt;
    }
    const auto number = ReadPort(port);
    if (!number) return std::nullopt;
    return ListenAddress{host, *number};
}

int OpenLoopbackListener(const ListenAddress& address, int& boundPort, int backlog) {
    const bool six = address.host == "::1";
    const int fd = socket(six ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    // Set before bind, so a restarted server can take its port again while old connections linger
    // in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage storage{};
    socklen_t length;
    if (six) {
        auto* addr = reinterpret_cast<sockaddr_in6*>(&storage);
        addr->sin6_family = AF_INET6;
        addr->sin6_addr = in6addr_loopback;
        addr->sin6_port = htons(static_cast<std::uint16_t>(address.port));
        length = sizeof *addr;
    } else {
        auto* addr = reinterpret_cast<sockaddr_in*>(&storage);
        addr->sin_family = AF_INET;
        addr->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr->sin_port = htons(static_cast<std::uint16_t>(address.port));
        length = sizeof *addr;
    }
    // getsockname overwrites storage with the real address, which is how a request for port 0
    // learns the port chosen. On failure boundPort is left untouched.
    if (bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        close(fd);
        return -1;
    }
    boundPort = six ? ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port)
                    : ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return fd;
}

}  // namespace http
