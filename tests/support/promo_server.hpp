// Test helpers for web requests: a throw-away certificate authority with server certificates made with
// the openssl command line, and the promotion server tool run as a child process on 127.0.0.1.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/web_request.hpp"
#include "temp_dir.hpp"

namespace testing_support {

// Runs a program without a shell, its output discarded; returns its exit status (-1 if it did not run).
int RunProgram(const std::vector<std::string>& args);

struct KeyPair {
    std::string cert;
    std::string key;
};

// Made once per test process.
struct TestCertificates {
    std::string caCert;
    KeyPair server;      // for 127.0.0.1, signed by the CA
    KeyPair wrongHost;   // for another host name, signed by the CA
    KeyPair selfSigned;  // for 127.0.0.1, signed by itself
    bool ok = false;

    static const TestCertificates& Get();
};

// Web request options for tests: the test authority trusted, short timeouts, small size limits.
platform::WebRequests::Options TestWebOptions();

// A port on 127.0.0.1 that nothing listens on (bound and released).
int UnusedPort();

class PromoServer {
  public:
    // Starts the tool with these arguments added; port() is 0 if it did not start.
    PromoServer(const KeyPair& pair, const std::vector<std::string>& args);
    ~PromoServer();
    PromoServer(const PromoServer&) = delete;
    PromoServer& operator=(const PromoServer&) = delete;

    int port() const { return _port; }
    std::string Url(const std::string& path) const;

  private:
    pid_t _pid = -1;
    int _port = 0;
};

}  // namespace testing_support
