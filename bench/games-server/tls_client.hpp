// A blocking HTTPS/1.1 client over one keep-alive connection to a loopback port, trusting one CA:
// a simulated phone talking to nginx.
#pragma once

#include <openssl/ssl.h>

#include <optional>
#include <string>

struct TlsAnswer {
    int status = 0;
    std::string body;
};

class TlsClient {
  public:
    TlsClient(SSL_CTX* ctx, int port) : _ctx(ctx), _port(port) {}
    ~TlsClient() { Close(); }
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    // A context that trusts only `caFile`; null when it does not load.
    static SSL_CTX* MakeContext(const std::string& caFile);

    std::optional<TlsAnswer> Send(const std::string& method, const std::string& path, const std::string& body,
                                  const std::string& authorization);
    void Close();

  private:
    bool Connect();
    bool Fill();

    SSL_CTX* _ctx;
    int _port;
    int _fd = -1;
    SSL* _ssl = nullptr;
    std::string _buffer;
};
