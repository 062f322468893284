/*
 * Checks the arguments of key derivation, AES and Base64 decoding, then passes them to the
 * library's protected override. The overrides lean on these checks: they narrow sizes to int and
 * look at the last characters without testing for empty text.
 */
#include "platform/crypto/crypto.hpp"

#include <limits>

namespace platform {

namespace {

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// "QQ==" passes with two padding characters; in "Q===" the third '=' is tested as an ordinary
// character and fails. Empty text passes.
bool IsStrictBase64(std::string_view text) {
    if (text.size() % 4 != 0) return false;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    for (std::size_t i = 0; i < text.size() - padding; ++i)
        if (!IsBase64Char(text[i])) return false;
    return true;
}

}  // namespace

Crypto::Bytes Crypto::Pbkdf2HmacSha1(std::string_view password, const Bytes& salt, unsigned iterations,
                                     std::size_t length) const {
    constexpr auto LIMIT = static_cast<std::size_t>(std::numeric_limits<int>::max());
    if (iterations == 0 || length == 0 || length > LIMIT || password.size() > LIMIT || salt.size() > LIMIT)
        return {};
    return DerivePbkdf2HmacSha1(password, salt, iterations, length);
}

std::optional<Crypto::Bytes> Crypto::Aes256Cbc(Direction direction, const Bytes& input, const Bytes& key,
                                               const Bytes& iv) const {
    if (key.size() != AES_KEY_SIZE || iv.size() != AES_BLOCK_SIZE) return std::nullopt;
    // Padding can make the output one block longer than the input, and that length must still fit
    // an int.
    if (input.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) - AES_BLOCK_SIZE)
        return std::nullopt;
    if (direction == Direction::Decrypt && (input.empty() || input.size() % AES_BLOCK_SIZE != 0))
        return std::nullopt;
    return TransformAes256Cbc(direction, input, key, iv);
}

std::optional<Crypto::Bytes> Crypto::Base64Decode(std::string_view text) const {
    if (!IsStrictBase64(text)) return std::nullopt;
    // Answered here because an override may read the text's last character.
    if (text.empty()) return Bytes{};
    return DecodeCheckedBase64(text);
}

}  // namespace platform
