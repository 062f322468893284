// Chosen by CMake when the build's crypto backend is mbedtls.
#include "platform/crypto/libraries.hpp"

namespace platform {

const Crypto& Crypto::Default() {
    return MbedTlsCrypto();
}

}  // namespace platform
