// The promotion server under clients that trickle: each connection has a deadline for the whole
// exchange however slowly its bytes come, several connections are served at once, and a picture name
// that is a link out of the pictures folder is refused.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "support/promo_server.hpp"

namespace fs = std::filesystem;
using testing_support::PromoServer;
using testing_support::TestCertificates;
using SteadyClock = std::chrono::steady_clock;

namespace {

std::size_t Keep(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

long Get(const std::string& url, std::string* body = nullptr) {
    std::string ignored;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, TestCertificates::Get().caCert.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 3000L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Keep);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, body ? body : &ignored);
    long status = 0;
    if (curl_easy_perform(curl.get()) == CURLE_OK) curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// A client that opens a connection and sends one byte of a handshake every 200 ms for up to `budget`;
// it notes how long it took the server to close on it (the budget when it never did).
class Trickler {
  public:
    Trickler(int port, std::chrono::milliseconds budget) {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        _connected = connect(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        _thread = std::thread([this, budget] { Run(budget); });
    }
    ~Trickler() {
        if (_thread.joinable()) _thread.join();
        close(_fd);
    }
    bool connected() const { return _connected; }
    // Waits for the client to end; how long the server let it hold its connection.
    std::chrono::milliseconds Held() {
        _thread.join();
        return _held;
    }

  private:
    void Run(std::chrono::milliseconds budget) {
        const auto start = SteadyClock::now();
        _held = budget;
        while (_connected && SteadyClock::now() - start < budget) {
            const char byte = 0x16;  // the first byte of a TLS record, as a handshake starts
            if (send(_fd, &byte, 1, MSG_NOSIGNAL) != 1) break;
            pollfd p{_fd, POLLIN, 0};
            if (poll(&p, 1, 200) > 0) {
                char buffer[256];
                if (recv(_fd, buffer, sizeof buffer, 0) <= 0) {
                    _held = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
                    return;
                }
            }
        }
        _held = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
    }

    int _fd = -1;
    bool _connected = false;
    std::chrono::milliseconds _held{0};
    std::thread _thread;
};

TEST(PromoServerSlowClientsTest, NormalRequestIsAnsweredWhileTenClientsTrickle) {
    ASSERT_TRUE(TestCertificates::Get().ok);
    PromoServer server(TestCertificates::Get().server, {"--connection-timeout", "1"});
    ASSERT_NE(server.port(), 0);
    constexpr auto BUDGET = std::chrono::milliseconds(6000);
    std::vector<std::unique_ptr<Trickler>> tricklers;
    for (int i = 0; i < 10; ++i) {
        tricklers.push_back(std::make_unique<Trickler>(server.port(), BUDGET));
        ASSERT_TRUE(tricklers.back()->connected());
    }
    const auto asked = SteadyClock::now();
    EXPECT_EQ(Get(server.Url("/cross/?title=t&platform=linux&lang=en")), 200);
    EXPECT_LT(SteadyClock::now() - asked, std::chrono::milliseconds(2500)) << "answered beside the tricklers";
    // Each trickler was cut off at its connection's deadline, not kept on by its bytes.
    for (auto& t : tricklers) EXPECT_LT(t->Held(), std::chrono::milliseconds(4000));
}

TEST(PromoServerSlowClientsTest, LinksOutOfThePicturesFolderAreRefused) {
    ASSERT_TRUE(TestCertificates::Get().ok);
    testing_support::TempDir dir;
    const fs::path pictures = dir.path() / "pictures";
    fs::create_directory(pictures);
    std::ofstream(pictures / "promo.png", std::ios::binary) << "picture";
    std::ofstream(dir.path() / "secret.txt") << "not for serving";
    fs::create_symlink(dir.path() / "secret.txt", pictures / "escape.png");
    fs::create_symlink("../secret.txt", pictures / "relative.png");
    fs::create_symlink("promo.png", pictures / "inside.png");
    PromoServer server(TestCertificates::Get().server, {"--pictures", pictures.string()});
    ASSERT_NE(server.port(), 0);
    struct Case {
        const char* name;
        long status;
    };
    for (const Case& c : {Case{"promo.png", 200}, Case{"inside.png", 200}, Case{"escape.png", 404},
                          Case{"relative.png", 404}, Case{"missing.png", 404}}) {
        SCOPED_TRACE(c.name);
        std::string body;
        EXPECT_EQ(Get(server.Url(std::string("/pictures/") + c.name), &body), c.status);
        if (c.status == 200) {
            EXPECT_EQ(body, "picture");
        }
        EXPECT_EQ(body.find("not for serving"), std::string::npos);
    }
}

}  // namespace
