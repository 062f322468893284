// The protected preference store: every persisted value of the game goes through it. Keys are replaced
// by a salted MD5, values are sealed with their own MD5 and encrypted with AES-256-CBC, then Base64.
// A record that is missing, damaged, tampered with or not of the asked type reads as the caller's default.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class PreferenceStorage;
class Culture;
class Crypto;
}  // namespace platform

class SecurityPlayerPrefs {
  public:
    using Bytes = std::vector<unsigned char>;

    SecurityPlayerPrefs() {}

    // The culture of the value texts (en-US until set); not owned. Where the records live is set by a
    // BackingStoreBinding (an in-memory store while none is held).
    static void SetCulture(const platform::Culture* culture);
    // The library that makes the records (the build's own until set); not owned.
    static void SetCrypto(const platform::Crypto* crypto);

    static void SetInt(const std::string& key, std::int32_t value);
    static void SetLong(const std::string& key, std::int64_t value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);

    static std::int32_t GetInt(const std::string& key, std::int32_t defaultValue);
    static std::int64_t GetLong(const std::string& key, std::int64_t defaultValue);
    static float GetFloat(const std::string& key, float defaultValue);
    static std::string GetString(const std::string& key, const std::string& defaultValue);

    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static void Save();

    static std::string MakeHash(const std::string& original);
    // The byte forms return empty bytes when the cipher refuses the input (bad length or padding).
    static Bytes Encrypt(const Bytes& bytesToBeEncrypted);
    static Bytes Decrypt(const Bytes& bytesToBeDecrypted);
    // The text forms: UTF-8 in, Base64 out and back. Text that does not decode gives empty text.
    static std::string Encrypt(const std::string& input);
    static std::string Decrypt(const std::string& input);

    // "True" / "False" as the game stores booleans (case-insensitive, white space allowed).
    static bool ParseBool(const std::string& text, bool fallback);

  private:
    friend class BackingStoreBinding;
    static platform::PreferenceStorage* BackingStore();
    static void SetBackingStore(platform::PreferenceStorage* storage);

    static void SetSecurityValue(const std::string& key, const std::string& value);
    static std::string GetSecurityValue(const std::string& key);
    static void Initialize();
    static std::string StorageKey(const std::string& key);

    static std::string _saltForKey;
    static Bytes _keys;
    static Bytes _iv;
    static std::int32_t keySize;
    static std::int32_t blockSize;
    static std::int32_t _hashLen;
};
