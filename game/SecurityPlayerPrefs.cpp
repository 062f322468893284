/*
 * Seals preference values before they reach the backing store and checks them on the way back. The
 * typed setters turn a value into text for SetSecurityValue; the getters go through
 * GetSecurityValue, whose empty result becomes the caller's default. The key, IV and key salt are
 * static state shared by all calls and derived on first use by Initialize, which StorageKey and
 * the byte forms of Encrypt and Decrypt call before they need it. Store, culture and crypto are
 * replaceable pointers, each with a fallback while null.
 */
#include "game/SecurityPlayerPrefs.hpp"

#include <mutex>

#include "build_settings.hpp"
#include "platform/crypto/crypto.hpp"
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
const platform::Crypto* chosenCrypto = nullptr;
// The crypto the key material was derived with; another choice derives it again.
const platform::Crypto* derivedWith = nullptr;
// Held in Initialize so that two threads entering it do not derive the key material at the same
// time.
std::mutex derivation;

platform::PreferenceStorage& Store() {
    // Static, so values written while no store is set can be read back later in the run. They are
    // not carried over to a store that is set afterwards.
    static platform::MemoryPreferenceStorage fallback;
    return backingStore ? *backingStore : fallback;
}

const platform::Culture& CurrentCulture() {
    return culture ? *culture : platform::Culture::EnUs();
}

const platform::Crypto& CurrentCrypto() {
    return chosenCrypto ? *chosenCrypto : platform::Crypto::Default();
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
    // Two hex digits make one byte: "1f" gives 31. The bound i + 1 < size leaves out an unpaired
    // last digit.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        salt.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
    return salt;
}

SecurityPlayerPrefs::Bytes Pbkdf2(const platform::Crypto& crypto, const std::string& password,
                                  std::size_t length) {
    return crypto.Pbkdf2HmacSha1(password, SaltBytes(), ITERATIONS, length);
}

}  // namespace

void SecurityPlayerPrefs::Initialize() {
    const platform::Crypto& crypto = CurrentCrypto();
    const std::lock_guard lock(derivation);
    if (derivedWith == &crypto) return;
    keySize = 256;
    blockSize = 128;
    // The length of an MD5 as hex text: 16 bytes at two digits each. GetSecurityValue cuts this
    // many characters off the end.
    _hashLen = 32;
    // 128 / 8 = 16 derived bytes, which Base64 turns into 24 characters. They are appended to
    // every key name before hashing, so a different salt makes existing records impossible to
    // find.
    _saltForKey = crypto.Base64Encode(
        Pbkdf2(crypto, settings::PREFS_PASSWORD_KEY, static_cast<std::size_t>(blockSize / 8)));
    // One run yields (256 + 128) / 8 = 48 bytes: the first 32 become the key, the last 16 the IV.
    // Changing the password, salt or iteration count makes records already stored unreadable.
    const Bytes stream =
        Pbkdf2(crypto, settings::PREFS_PASSWORD_IV, static_cast<std::size_t>((keySize + blockSize) / 8));
    // Without key material the cipher refuses every record, so nothing is written in the clear.
    if (stream.size() != static_cast<std::size_t>((keySize + blockSize) / 8)) return;
    _keys.assign(stream.begin(), stream.begin() + keySize / 8);
    _iv.assign(stream.begin() + keySize / 8, stream.end());
    // Set last, so a derivation that came up short is tried again at the next call.
    derivedWith = &crypto;
}

platform::PreferenceStorage* SecurityPlayerPrefs::BackingStore() {
    return backingStore;
}

void SecurityPlayerPrefs::SetBackingStore(platform::PreferenceStorage* storage) {
    backingStore = storage;
}

void SecurityPlayerPrefs::SetCulture(const platform::Culture* value) {
    culture = value;
}

void SecurityPlayerPrefs::SetCrypto(const platform::Crypto* crypto) {
    chosenCrypto = crypto;
}

void SecurityPlayerPrefs::SetInt(const std::string& key, std::int32_t value) {
    SetSecurityValue(key, CurrentCulture().FormatInteger(value));
}

void SecurityPlayerPrefs::SetLong(const std::string& key, std::int64_t value) {
    SetSecurityValue(key, CurrentCulture().FormatInteger(value));
}

void SecurityPlayerPrefs::SetFloat(const std::string& key, float value) {
    // The text takes the current culture's number format, so GetFloat must run under a culture
    // that reads it the same way.
    SetSecurityValue(key, CurrentCulture().FormatFloat(value));
}

void SecurityPlayerPrefs::SetString(const std::string& key, const std::string& value) {
    SetSecurityValue(key, value);
}

std::int32_t SecurityPlayerPrefs::GetInt(const std::string& key, std::int32_t defaultValue) {
    const std::string s = GetSecurityValue(key);
    // Empty stands for a record that is missing or was rejected; text that is present but does not
    // parse as a number falls back in the next line.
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
    // A stored empty string cannot be told from a missing record, so it also reads as the default.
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
    static constexpr char HEX[] = "0123456789abcdef";
    const auto digest = CurrentCrypto().Md5(original);
    if (!digest) return {};
    std::string out;
    for (const unsigned char byte : *digest) {
        // High half first: byte 0xA7 becomes "a7". The digits must stay lower case, since stored
        // hashes and key names are matched as text.
        out += HEX[byte >> 4];
        out += HEX[byte & 0xF];
    }
    return out;
}

SecurityPlayerPrefs::Bytes SecurityPlayerPrefs::Encrypt(const Bytes& bytesToBeEncrypted) {
    Initialize();
    return CurrentCrypto()
        .Aes256Cbc(platform::Crypto::Direction::Encrypt, bytesToBeEncrypted, _keys, _iv)
        .value_or(Bytes{});
}

SecurityPlayerPrefs::Bytes SecurityPlayerPrefs::Decrypt(const Bytes& bytesToBeDecrypted) {
    Initialize();
    return CurrentCrypto()
        .Aes256Cbc(platform::Crypto::Direction::Decrypt, bytesToBeDecrypted, _keys, _iv)
        .value_or(Bytes{});
}

std::string SecurityPlayerPrefs::Encrypt(const std::string& input) {
    // The store keeps strings, while cipher output can hold any byte value, so it travels as
    // Base64.
    return CurrentCrypto().Base64Encode(Encrypt(ToBytes(input)));
}

std::string SecurityPlayerPrefs::Decrypt(const std::string& input) {
    const auto bytes = CurrentCrypto().Base64Decode(input);
    if (!bytes) return {};
    return ToText(Decrypt(*bytes));
}

bool SecurityPlayerPrefs::ParseBool(const std::string& text, bool fallback) {
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return fallback;
    // A non-blank character is known to exist, so the backward search succeeds. For " true" it
    // finds 4 and begin is 1, giving a length of 4.
    std::string word = text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
    for (char& c : word)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (word == "true") return true;
    if (word == "false") return false;
    return fallback;
}

std::string SecurityPlayerPrefs::StorageKey(const std::string& key) {
    // Must come before the hash: _saltForKey is empty until then, and a key hashed without it
    // would name a different record.
    Initialize();
    return MakeHash(key + _saltForKey);
}

void SecurityPlayerPrefs::SetSecurityValue(const std::string& key, const std::string& value) {
    // The hash covers the plain text and is encrypted along with it: the value "7" is sealed as 1
    // + 32 = 33 characters.
    Store().SetString(StorageKey(key), Encrypt(value + MakeHash(value)));
}

std::string SecurityPlayerPrefs::GetSecurityValue(const std::string& key) {
    const std::string stored = Store().GetString(StorageKey(key)).value_or("");
    if (stored.empty()) return {};
    const std::string sealed = Decrypt(stored);
    // _hashLen is 0 until Initialize has run; the StorageKey call above has seen to that.
    const std::size_t hashLength = static_cast<std::size_t>(_hashLen);
    // Also catches a refused decryption, which arrives as empty text. Without this check the
    // unsigned subtraction below would wrap and the second substr would throw.
    if (sealed.size() < hashLength) return {};
    const std::string value = sealed.substr(0, sealed.size() - hashLength);
    // With 33 characters, the first is the value and the other 32 must equal its fresh hash; any
    // mismatch reads as no record.
    if (MakeHash(value) != sealed.substr(sealed.size() - hashLength)) return {};
    return value;
}
