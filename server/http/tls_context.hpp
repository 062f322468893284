// The TLS side of a development server: a certificate chain and its key, TLS 1.2 at the least.
#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <string>

namespace http {

struct TlsContextFree {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
using TlsContext = std::unique_ptr<SSL_CTX, TlsContextFree>;

// Null when the files do not load or do not match (OpenSSL's reasons are printed on stderr).
TlsContext MakeServerTlsContext(const std::string& certFile, const std::string& keyFile);

}  // namespace http
