// The preference store's cryptographic primitives behind one interface, so that whichever library a
// build carries (OpenSSL on the desktop, mbedtls in the browser) makes the same bytes. The input
// checks live here, in the base, so that both libraries accept and refuse exactly the same inputs.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Crypto {
  public:
    using Bytes = std::vector<unsigned char>;
    using Md5Digest = std::array<unsigned char, 16>;
    enum class Direction { Encrypt, Decrypt };

    static constexpr std::size_t AES_KEY_SIZE = 32;
    static constexpr std::size_t AES_BLOCK_SIZE = 16;

    virtual ~Crypto() = default;

    // The library this build was configured with.
    static const Crypto& Default();

    virtual const char* Name() const = 0;
    // Nothing when the library fails.
    virtual std::optional<Md5Digest> Md5(std::string_view data) const = 0;
    // Empty bytes when the library fails or the request is out of range (no iterations, no length).
    Bytes Pbkdf2HmacSha1(std::string_view password, const Bytes& salt, unsigned iterations,
                         std::size_t length) const;
    // AES-256-CBC with PKCS#7 padding. Nothing when the key or IV has the wrong size, when the
    // ciphertext is not a whole, non-empty number of blocks, or when its padding is wrong.
    std::optional<Bytes> Aes256Cbc(Direction direction, const Bytes& input, const Bytes& key,
                                   const Bytes& iv) const;
    // Standard alphabet with "=" padding, no line breaks.
    virtual std::string Base64Encode(const Bytes& bytes) const = 0;
    // Strict: whole quads, the standard alphabet only, at most two "=" and only at the end.
    std::optional<Bytes> Base64Decode(std::string_view text) const;

  protected:
    virtual Bytes DerivePbkdf2HmacSha1(std::string_view password, const Bytes& salt, unsigned iterations,
                                       std::size_t length) const = 0;
    virtual std::optional<Bytes> TransformAes256Cbc(Direction direction, const Bytes& input, const Bytes& key,
                                                    const Bytes& iv) const = 0;
    // Called with checked text only; returns the decoded bytes including none for the padding.
    virtual std::optional<Bytes> DecodeCheckedBase64(std::string_view text) const = 0;
};

}  // namespace platform
