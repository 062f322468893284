// The promotion server and requests nobody well-behaved sends: bytes that would forge lines in its log,
// a NUL that would cut a picture's name short, line ends of a bare LF; and it says why it stops.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "support/promo_server.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::PromoServer;
using testing_support::TestCertificates;

// Sends raw requests to a running promotion server over loopback and judges it by its answers, its
// log and what it prints when it stops. Exchange opens one connection per request and passes the
// bytes on unchanged, StatusOf reduces the answer to a number, and ReadFile fetches what the
// server wrote to disk. The first test runs the server through PromoServer; the second forks and
// executes the program itself, which gives it the exit status and both output streams.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sends `request` as it is over TLS and returns the whole answer (empty when none came).
std::string Exchange(int port, const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // Set before connecting, so the handshake is covered too: a server that stays silent for three
    // seconds ends the read instead of hanging the test.
    timeval limit{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()),
                                                                    SSL_CTX_free);
        SSL* ssl = SSL_new(ctx.get());
        // The socket is attached without ownership, so SSL_free leaves it open and the close below
        // is still needed.
        SSL_set_fd(ssl, fd);
        if (SSL_connect(ssl) == 1 && SSL_write(ssl, request.data(), static_cast<int>(request.size())) > 0) {
            char buffer[4096];
            for (int n; (n = SSL_read(ssl, buffer, sizeof buffer)) > 0;)
                answer.append(buffer, static_cast<std::size_t>(n));
        }
        SSL_free(ssl);
    }
    close(fd);
    return answer;
}

long StatusOf(const std::string& answer) {
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stol(answer.substr(9, 3)) : 0;
}

TEST(PromoServerRequestsTest, HostileRequestLinesAreRefusedAndLoggedOnOneLine) {
    ASSERT_TRUE(TestCertificates::Get().ok);
    testing_support::TempDir dir;
    const fs::path pictures = dir.path() / "pictures";
    fs::create_directory(pictures);
    std::ofstream(pictures / "promo.png", std::ios::binary) << "picture bytes";
    const fs::path log = dir.path() / "requests.log";
    PromoServer server(TestCertificates::Get().server,
                       {"--pictures", pictures.string(), "--log", log.string()});
    ASSERT_NE(server.port(), 0);
    struct Case {
        const char* name;
        std::string request;
        long status;
    };
    // The explicit length of 41 keeps the NUL and what follows it; built from the bare literal,
    // the string would end after its first 23 characters, at promo.png.
    const Case cases[] = {
        {"plain", "GET /pictures/promo.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200},
        {"bare line feeds", "GET /pictures/promo.png HTTP/1.1\nHost: 127.0.0.1\n\n", 200},
        {"NUL in the name", std::string("GET /pictures/promo.png\0.txt HTTP/1.1\r\n\r\n", 41), 400},
        {"escape in the name", "GET /pictures/\x1b[2J.png HTTP/1.1\r\n\r\n", 400},
        {"forged log line", "GET /x\rGET /forged HTTP/1.1\r\n\r\n", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = Exchange(server.port(), c.request);
        EXPECT_EQ(StatusOf(answer), c.status) << answer;
        if (c.status == 200) {
            EXPECT_NE(answer.find("picture bytes"), std::string::npos);
        }
    }
    // One line a request, and none carries a control byte.
    const std::string logged = ReadFile(log);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 2) << logged;
    for (unsigned char c : logged) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << static_cast<int>(c);
}

TEST(PromoServerRequestsTest, AServerThatStopsOnItsOwnSaysWhy) {
    ASSERT_TRUE(TestCertificates::Get().ok);
    testing_support::TempDir dir;
    const fs::path out = dir.path() / "out", err = dir.path() / "err";
    const auto& pair = TestCertificates::Get().server;
    const pid_t child = fork();
    if (child == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, STDOUT_FILENO);
        dup2(e, STDERR_FILENO);
        execl(QV_BINARY_DIR "/tools/promo-server/qv-promo-server", "qv-promo-server", "--cert",
              pair.cert.c_str(), "--key", pair.key.c_str(), "--max-requests", "1", "--timeout", "20",
              nullptr);
        // Reached only when execl fails. _exit ends the child without running the parent's exit
        // handlers or flushing its copied buffers, and keeps it from going on as a second test
        // run.
        _exit(127);
    }
    int port = 0;
    // Polls for about two seconds at most until the output begins with the word "port" and a
    // number. Port goes back to 0 after a mismatch, since a number read after some other word
    // would otherwise end the loop.
    for (int i = 0; i < 200 && port == 0; ++i) {
        std::istringstream first(ReadFile(out));
        std::string word;
        if (first >> word >> port && word == "port") break;
        port = 0;
        usleep(10000);
    }
    ASSERT_NE(port, 0);
    Exchange(port, "GET /cross/ HTTP/1.1\r\n\r\n");
    int status = 0;
    // Blocks until the child ends by itself; the single connection made above uses up its limit of
    // 1.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(ReadFile(err).find("stopping: the --max-requests limit of 1 connections was reached"),
              std::string::npos)
        << ReadFile(err);
}

}  // namespace
