// Chosen by CMake when the build's crypto backend is mbedtls.
#include "platform/crypto/mbedtls_crypto.hpp"

namespace platform {

const Crypto& Crypto::Default() {
    static const MbedTlsCrypto crypto;
    return crypto;
}

}  // namespace platform
