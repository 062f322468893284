#include "game/SecurityPlayerPrefs.hpp"

#include <openssl/evp.h>

#include <memory>
#include <mutex>
#include <optional>

#include "build_settings.hpp"
#include "platform/culture.hpp"
#include "platform/preference_storage.hpp"

std::string SecurityPlayerPrefs::_saltForKey;
SecurityPlayerPrefs::Bytes SecurityPlayerPrefs::_keys;
SecurityPlayerPrefs::Bytes SecurityPlayerPrefs::_iv;
std::int32_t SecurityPlayerPrefs::keySize = 0;
std::int32_t SecurityPlayerPrefs::blockSize = 0;
std::int32_t SecurityPlayerPrefs::_hashLen = 0;

namespace {

constexpr int ITERATIONS = 1000;

platform::PreferenceStorage* backingStore = nullptr;
const platform::Culture* culture = nullptr;

platform::PreferenceStorage& Store() {
    static platform::MemoryPreferenceStorage fallback;
    return backingStore ? *backingStore : fallback;
}

const platform::Culture& CurrentCulture() {
    return culture ? *culture : platform::Culture::EnUs();
}

SecurityPlayerPrefs::Bytes ToBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string ToText(const SecurityPlayerPrefs::Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

SecurityPlayerPrefs::Bytes SaltBytes() {
    const std::string hex = settings::PREFS_SALT;
    SecurityPlayerPrefs::Bytes salt;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        salt.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
    return salt;
}

SecurityPlayerPrefs::Bytes Pbkdf2(const std::string& password, std::size_t length) {
    const SecurityPlayerPrefs::Bytes salt = SaltBytes();
    SecurityPlayerPrefs::Bytes out(length);
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                      static_cast<int>(salt.size()), ITERATIONS, EVP_sha1(), static_cast<int>(length),
                      out.data());
    return out;
}

std::string Base64Encode(const SecurityPlayerPrefs::Bytes& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Standard Base64 only: whole quads, the alphabet, at most two "=" and only at the end.
std::optional<SecurityPlayerPrefs::Bytes> Base64Decode(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    for (std::size_t i = 0; i < text.size() - padding; ++i)
        if (!IsBase64Char(text[i])) return std::nullopt;
    SecurityPlayerPrefs::Bytes out(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

enum class Direction { Encrypt, Decrypt };

SecurityPlayerPrefs::Bytes Transform(const SecurityPlayerPrefs::Bytes& input,
                                     const SecurityPlayerPrefs::Bytes& key,
                                     const SecurityPlayerPrefs::Bytes& iv, Direction direction) {
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                              EVP_CIPHER_CTX_free);
    if (!ctx) return {};
    const int enc = direction == Direction::Encrypt ? 1 : 0;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), enc) != 1) return {};
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
    SecurityPlayerPrefs::Bytes out(input.size() + 16);
    int written = 0;
    int last = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) !=
            1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1)
        return {};
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

}  // namespace

void SecurityPlayerPrefs::Initialize() {
    static std::once_flag once;
    std::call_once(once, [] {
        keySize = 256;
        blockSize = 128;
        _hashLen = 32;
        _saltForKey =
            Base64Encode(Pbkdf2(settings::PREFS_PASSWORD_KEY, static_cast<std::size_t>(blockSize / 8)));
        const Bytes stream =
            Pbkdf2(settings::PREFS_PASSWORD_IV, static_cast<std::size_t>((keySize + blockSize) / 8));
        _keys.assign(stream.begin(), stream.begin() + keySize / 8);
        _iv.assign(stream.begin() + keySize / 8, stream.end());
    });
}

void SecurityPlayerPrefs::SetBackingStore(platform::PreferenceStorage* storage) {
    backingStore = storage;
}

void SecurityPlayerPrefs::SetCulture(const platform::Culture* value) {
    culture = value;
}

void SecurityPlayerPrefs::SetInt(const std::string& key, std::int32_t value) {
    SetSecurityValue(key, CurrentCulture().FormatInteger(value));
}

void SecurityPlayerPrefs::SetLong(const std::string& key, std::int64_t value) {
    SetSecurityValue(key, CurrentCulture().FormatInteger(value));
}

void SecurityPlayerPrefs::SetFloat(const std::string& key, float value) {
    SetSecurityValue(key, CurrentCulture().FormatFloat(value));
}

void SecurityPlayerPrefs::SetString(const std::string& key, const std::string& value) {
    SetSecurityValue(key, value);
}

std::int32_t SecurityPlayerPrefs::GetInt(const std::string& key, std::int32_t defaultValue) {
    const std::string s = GetSecurityValue(key);
    if (s.empty()) return defaultValue;
    return CurrentCulture().ParseInt32(s).value_or(defaultValue);
}

std::int64_t SecurityPlayerPrefs::GetLong(const std::string& key, std::int64_t defaultValue) {
    const std::string s = GetSecurityValue(key);
    if (s.empty()) return defaultValue;
    return CurrentCulture().ParseInt64(s).value_or(defaultValue);
}

float SecurityPlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    const std::string s = GetSecurityValue(key);
    if (s.empty()) return defaultValue;
    return CurrentCulture().ParseFloat(s).value_or(defaultValue);
}

std::string SecurityPlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    const std::string s = GetSecurityValue(key);
    return s.empty() ? defaultValue : s;
}

void SecurityPlayerPrefs::DeleteKey(const std::string& key) {
    Store().DeleteKey(StorageKey(key));
}

void SecurityPlayerPrefs::DeleteAll() {
    Store().DeleteAll();
}

void SecurityPlayerPrefs::Save() {
    Store().Save();
}

std::string SecurityPlayerPrefs::MakeHash(const std::string& original) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(original.data(), original.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += HEX[digest[i] >> 4];
        out += HEX[digest[i] & 0xF];
    }
    return out;
}

SecurityPlayerPrefs::Bytes SecurityPlayerPrefs::Encrypt(const Bytes& bytesToBeEncrypted) {
    Initialize();
    return Transform(bytesToBeEncrypted, _keys, _iv, Direction::Encrypt);
}

SecurityPlayerPrefs::Bytes SecurityPlayerPrefs::Decrypt(const Bytes& bytesToBeDecrypted) {
    Initialize();
    return Transform(bytesToBeDecrypted, _keys, _iv, Direction::Decrypt);
}

std::string SecurityPlayerPrefs::Encrypt(const std::string& input) {
    return Base64Encode(Encrypt(ToBytes(input)));
}

std::string SecurityPlayerPrefs::Decrypt(const std::string& input) {
    const auto bytes = Base64Decode(input);
    if (!bytes) return {};
    return ToText(Decrypt(*bytes));
}

bool SecurityPlayerPrefs::ParseBool(const std::string& text, bool fallback) {
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return fallback;
    std::string word = text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
    for (char& c : word)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (word == "true") return true;
    if (word == "false") return false;
    return fallback;
}

std::string SecurityPlayerPrefs::StorageKey(const std::string& key) {
    Initialize();
    return MakeHash(key + _saltForKey);
}

void SecurityPlayerPrefs::SetSecurityValue(const std::string& key, const std::string& value) {
    Store().SetString(StorageKey(key), Encrypt(value + MakeHash(value)));
}

std::string SecurityPlayerPrefs::GetSecurityValue(const std::string& key) {
    const std::string stored = Store().GetString(StorageKey(key)).value_or("");
    if (stored.empty()) return {};
    const std::string sealed = Decrypt(stored);
    const std::size_t hashLength = static_cast<std::size_t>(_hashLen);
    if (sealed.size() < hashLength) return {};
    const std::string value = sealed.substr(0, sealed.size() - hashLength);
    if (MakeHash(value) != sealed.substr(sealed.size() - hashLength)) return {};
    return value;
}
