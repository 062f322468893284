// Chosen by CMake when the build's crypto backend is openssl.
#include "platform/crypto/openssl_crypto.hpp"

namespace platform {

const Crypto& Crypto::Default() {
    static const OpenSslCrypto crypto;
    return crypto;
}

}  // namespace platform
