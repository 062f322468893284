// The store's primitives from mbedtls's libmbedcrypto (the browser build's library: a fraction of
// OpenSSL's size once compiled to WebAssembly).
#include <mbedtls/base64.h>
#include <mbedtls/cipher.h>
#include <mbedtls/md.h>
#include <mbedtls/md5.h>
#include <mbedtls/pkcs5.h>
#include <mbedtls/version.h>

#include <cstdint>

#include "platform/crypto/libraries.hpp"
#include "platform/crypto/library_crypto.hpp"

namespace platform {
namespace {

// Declared but never defined: it serves only as the tag that selects the LibraryCrypto members
// specialised below.
struct MbedTls;
using MbedTlsLibrary = LibraryCrypto<MbedTls>;

// mbedtls 3 dropped the "_ret" suffix that 2.x uses for the functions that report errors.
int Md5Of(const unsigned char* input, std::size_t length, unsigned char* output) {
#if MBEDTLS_VERSION_MAJOR >= 3
    return mbedtls_md5(input, length, output);
#else
    return mbedtls_md5_ret(input, length, output);
#endif
}

// The view need not end in a NUL, so callers pass its size along with this pointer.
const unsigned char* AsBytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Frees the context on every way out, early returns included. Copying is deleted because two
// copies would free the same internals.
struct MdContext {
    mbedtls_md_context_t ctx;
    MdContext() { mbedtls_md_init(&ctx); }
    ~MdContext() { mbedtls_md_free(&ctx); }
    MdContext(const MdContext&) = delete;
    MdContext& operator=(const MdContext&) = delete;
};

// Owns the cipher context as MdContext owns the digest one, so a failed setup step can simply
// return.
struct CipherContext {
    mbedtls_cipher_context_t ctx;
    CipherContext() { mbedtls_cipher_init(&ctx); }
    ~CipherContext() { mbedtls_cipher_free(&ctx); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;
};

}  // namespace

template <>
const char* MbedTlsLibrary::Name() const {
    return "mbedtls";
}

template <>
std::optional<Crypto::Md5Digest> MbedTlsLibrary::Md5(std::string_view data) const {
    Md5Digest digest{};
    if (Md5Of(AsBytes(data), data.size(), digest.data()) != 0) return std::nullopt;
    return digest;
}

template <>
std::string MbedTlsLibrary::Base64Encode(const Bytes& bytes) const {
    // mbedtls_base64_encode wants room for a terminating NUL after the text.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    std::size_t written = 0;
    if (mbedtls_base64_encode(reinterpret_cast<unsigned char*>(out.data()), out.size(), &written,
                              bytes.data(), bytes.size()) != 0)
        return {};
    // The count leaves out the NUL, so this trims it: 5 bytes get room for 4 * 2 + 1 = 9
    // characters and keep 8.
    out.resize(written);
    return out;
}

template <>
Crypto::Bytes MbedTlsLibrary::DerivePbkdf2HmacSha1(std::string_view password, const Bytes& salt,
                                                   unsigned iterations, std::size_t length) const {
    MdContext md;
    const mbedtls_md_info_t* sha1 = mbedtls_md_info_from_type(MBEDTLS_MD_SHA1);
    // The last argument, 1, asks for the HMAC buffers, without which the derivation below could
    // not run.
    if (sha1 == nullptr || mbedtls_md_setup(&md.ctx, sha1, 1) != 0) return {};
    Bytes out(length);
    if (mbedtls_pkcs5_pbkdf2_hmac(&md.ctx, AsBytes(password), password.size(), salt.data(), salt.size(),
                                  iterations, static_cast<std::uint32_t>(length), out.data()) != 0)
        return {};
    return out;
}

template <>
std::optional<Crypto::Bytes> MbedTlsLibrary::TransformAes256Cbc(Direction direction, const Bytes& input,
                                                                const Bytes& key, const Bytes& iv) const {
    CipherContext cipher;
    const mbedtls_cipher_info_t* info = mbedtls_cipher_info_from_type(MBEDTLS_CIPHER_AES_256_CBC);
    const mbedtls_operation_t operation = direction == Direction::Encrypt ? MBEDTLS_ENCRYPT : MBEDTLS_DECRYPT;
    // The order matters: setup binds the cipher that the key and padding calls then work on. The
    // key length is given in bits, so 32 bytes become 256.
    if (info == nullptr || mbedtls_cipher_setup(&cipher.ctx, info) != 0 ||
        mbedtls_cipher_setkey(&cipher.ctx, key.data(), static_cast<int>(key.size() * 8), operation) != 0 ||
        mbedtls_cipher_set_padding_mode(&cipher.ctx, MBEDTLS_PADDING_PKCS7) != 0)
        return std::nullopt;
    // Padding adds 1 to 16 bytes, so one spare block is always enough: 16 bytes of input encrypt
    // to 32, exactly filling the buffer.
    Bytes out(input.size() + AES_BLOCK_SIZE);
    std::size_t written = 0;
    // Runs the whole message in one call, the final block included, so when decrypting, wrong
    // padding shows up here as an error and gives nothing.
    if (mbedtls_cipher_crypt(&cipher.ctx, iv.data(), iv.size(), input.data(), input.size(), out.data(),
                             &written) != 0)
        return std::nullopt;
    // Cuts the buffer to what was produced: 32 bytes of ciphertext holding 20 bytes of text start
    // with room for 48 and end at 20.
    out.resize(written);
    return out;
}

template <>
std::optional<Crypto::Bytes> MbedTlsLibrary::DecodeCheckedBase64(std::string_view text) const {
    // The text is already checked to be whole quads, so this is the most it can hold. "TWE=" gets
    // room for 3 bytes, and the resize below leaves the 2 decoded ones.
    Bytes out(text.size() / 4 * 3);
    std::size_t written = 0;
    if (mbedtls_base64_decode(out.data(), out.size(), &written, AsBytes(text), text.size()) != 0)
        return std::nullopt;
    out.resize(written);
    return out;
}

const Crypto& MbedTlsCrypto() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold on to it.
    static const MbedTlsLibrary crypto;
    return crypto;
}

}  // namespace platform
