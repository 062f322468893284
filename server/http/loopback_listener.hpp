// A listening socket on a loopback address: the servers of this project are reached through a local
// proxy or by local tests, never from outside the machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace http {

struct ListenAddress {
    std::string host = "127.0.0.1";  // 127.0.0.1 or ::1
    int port = 0;                    // 0 picks a free one
};

// "127.0.0.1:8080", "[::1]:8080" or a bare port; nothing for any other address.
std::optional<ListenAddress> ParseLoopbackAddress(const std::string& text);

// The socket, or -1 (errno set); `boundPort` receives the port actually bound.
int OpenLoopbackListener(const ListenAddress& address, int& boundPort, int backlog = 128);

}  // namespace http
