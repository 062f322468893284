/*
 * Builds an OpenSSL server context in an owning pointer, so the early null return after a failed
 * load frees it.
 */
#include "server/http/tls_context.hpp"

#include <openssl/err.h>

#include <cstdio>

namespace http {

TlsContext MakeServerTlsContext(const std::string& certFile, const std::string& keyFile) {
    TlsContext ctx(SSL_CTX_new(TLS_server_method()));
    if (!ctx) return nullptr;
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    // The key is compared with the certificate only once both have loaded.
    if (SSL_CTX_use_certificate_chain_file(ctx.get(), certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx.get()) != 1) {
        ERR_print_errors_fp(stderr);
        return nullptr;
    }
    return ctx;
}

}  // namespace http
