// The Crypto of one library, declared once for every library. A library's own file (openssl_crypto.cpp,
// mbedtls_crypto.cpp) names it by a tag of its own, defines each member for that tag and makes the one
// instance libraries.hpp hands out.
#pragma once

#include "platform/crypto/crypto.hpp"

namespace platform {

template <class Library>
class LibraryCrypto final : public Crypto {
  public:
    const char* Name() const override;
    std::optional<Md5Digest> Md5(std::string_view data) const override;
    std::string Base64Encode(const Bytes& bytes) const override;

  protected:
    Bytes DerivePbkdf2HmacSha1(std::string_view password, const Bytes& salt, unsigned iterations,
                               std::size_t length) const override;
    std::optional<Bytes> TransformAes256Cbc(Direction direction, const Bytes& input, const Bytes& key,
                                            const Bytes& iv) const override;
    std::optional<Bytes> DecodeCheckedBase64(std::string_view text) const override;
};

}  // namespace platform
