// Each library's primitives behind the store's one interface. A build carries every library it found,
// so the tests can check that they make the same bytes; Crypto::Default is the one it was configured
// with.
#pragma once

#include "platform/crypto/crypto.hpp"

namespace platform {

const Crypto& OpenSslCrypto();
const Crypto& MbedTlsCrypto();

}  // namespace platform
