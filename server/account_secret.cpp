/*
 * Draws random bytes from OpenSSL, writes bytes and SHA-256 digests as lower-case hex, and
 * compares or checks such hex text. RandomHex and RandomBelow share one source, FillRandom, which
 * throws when it gets no bytes. Hex is the one writer of digits, so what RandomHex and Sha256Hex
 * return passes IsLowerHex at twice the byte count.
 */
#include "server/account_secret.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace games {

namespace {

std::string Hex(const unsigned char* data, std::size_t size) {
    static const char* const DIGITS = "0123456789abcdef";
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        // The high half of the byte comes first: 0xAF gives "af".
        out[2 * i] = DIGITS[data[i] >> 4];
        out[2 * i + 1] = DIGITS[data[i] & 15];
    }
    return out;
}

void FillRandom(unsigned char* data, std::size_t size) {
    if (RAND_bytes(data, static_cast<int>(size)) != 1)
        throw std::runtime_error("no random bytes from the system");
}

}  // namespace

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> data(bytes);
    FillRandom(data.data(), bytes);
    return Hex(data.data(), bytes);
}

// The bound must not be 0, since it divides. For 31, UINT64_MAX % 31 is 15, so the top 16 values
// are drawn again and the rest fall into whole runs of 31.
std::uint64_t RandomBelow(std::uint64_t bound) {
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    for (;;) {
        std::uint64_t value;
        FillRandom(reinterpret_cast<unsigned char*>(&value), sizeof value);
        if (value < limit) return value % bound;
    }
}

std::string Sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    return Hex(digest, length);
}

bool SameHash(const std::string& a, const std::string& b) {
    // CRYPTO_memcmp reads a.size() bytes from both, so the lengths must be found equal first.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool IsLowerHex(const std::string& text, std::size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace games
