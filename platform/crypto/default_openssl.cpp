// Chosen by CMake when the build's crypto backend is openssl.
#include "platform/crypto/libraries.hpp"

namespace platform {

const Crypto& Crypto::Default() {
    return OpenSslCrypto();
}

}  // namespace platform
