// The store's primitives from OpenSSL's libcrypto (the desktop build's library).
#include <openssl/evp.h>

#include <memory>

#include "platform/crypto/libraries.hpp"
#include "platform/crypto/library_crypto.hpp"

namespace platform {
namespace {

// Fills in LibraryCrypto for the OpenSsl tag, handing MD5, Base64, PBKDF2 and AES-256-CBC to
// libcrypto. The tag is never defined, as it serves only to pick these specializations. Functions
// that return bytes or text size their buffer before the call, and those whose result may be
// shorter trim it to what was written. A failed library call comes back as nullopt, or as empty
// bytes from the key derivation.
struct OpenSsl;
using OpenSslLibrary = LibraryCrypto<OpenSsl>;

}  // namespace

template <>
const char* OpenSslLibrary::Name() const {
    return "OpenSSL";
}

template <>
std::optional<Crypto::Md5Digest> OpenSslLibrary::Md5(std::string_view data) const {
    Md5Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr) != 1)
        return std::nullopt;
    return digest;
}

template <>
std::string OpenSslLibrary::Base64Encode(const Bytes& bytes) const {
    // EVP_EncodeBlock writes a terminating NUL after the text.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    // Cuts off the NUL, which the returned count leaves out: 4 bytes reserve 4 * 2 + 1 = 9
    // characters and keep 8.
    out.resize(static_cast<std::size_t>(n));
    return out;
}

template <>
Crypto::Bytes OpenSslLibrary::DerivePbkdf2HmacSha1(std::string_view password, const Bytes& salt,
                                                   unsigned iterations, std::size_t length) const {
    Bytes out(length);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha1(),
                          static_cast<int>(length), out.data()) != 1)
        return {};
    return out;
}

template <>
std::optional<Crypto::Bytes> OpenSslLibrary::TransformAes256Cbc(Direction direction, const Bytes& input,
                                                                const Bytes& key, const Bytes& iv) const {
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                              EVP_CIPHER_CTX_free);
    if (!ctx) return std::nullopt;
    const int enc = direction == Direction::Encrypt ? 1 : 0;
    // OpenSSL gets bare pointers here and reads 32 bytes of key and 16 of iv, so the caller must
    // supply at least that many.
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), enc) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
    // Padding can lengthen the text by up to one block: 16 bytes of input encrypt to 32.
    Bytes out(input.size() + AES_BLOCK_SIZE);
    int written = 0;
    int last = 0;
    // The final call writes after what the update wrote. When decrypting it also checks the
    // padding, so a wrong key or damaged input can fail here.
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) !=
            1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

template <>
std::optional<Crypto::Bytes> OpenSslLibrary::DecodeCheckedBase64(std::string_view text) const {
    Bytes out(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t padding = 0;
    while (padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
    // "TQ==" decodes to 3 bytes with 2 padding marks, which leaves the 1 real byte.
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

const Crypto& OpenSslCrypto() {
    // Built on the first call and shared by every caller after that.
    static const OpenSslLibrary crypto;
    return crypto;
}

}  // namespace platform
