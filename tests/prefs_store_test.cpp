/*
 * Checks how SecurityPlayerPrefs turns a key and a value into a stored record, and how it falls
 * back when a record is absent, damaged or of the wrong type. Its functions are static, so a
 * BackingStoreBinding has to be alive for their writes to reach a test's own
 * ScriptedPreferenceStorage. The tests then look at the raw entries through IndependentReader,
 * which derives the record names and the AES key by itself, so a mistake in the code under test is
 * not repeated in the expectation. The culture is shared static state too, and the fixture resets
 * it after each of its tests.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <functional>
#include <limits>

#include "support/scripted_preference_storage.hpp"
#include "build_settings.hpp"
#include "game/BackingStoreBinding.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "platform/culture.hpp"
#include "platform/preference_storage.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// An independent reading of a record: key material from its own PBKDF2 calls, EVP decryption.
struct IndependentReader {
    Bytes salt;
    // Base64 text of 16 derived bytes, 24 characters with the closing "==". It joins the key as
    // text, padding included, before hashing.
    std::string saltForKey;
    // One AES-256 key and one IV serve for every record, which is why equal values give equal
    // stored text.
    Bytes key, iv;

    IndependentReader() {
        const std::string hex = settings::PREFS_SALT;
        // Two hex digits make one byte: "1f" becomes 31. The derivations below read 8 bytes from
        // this buffer, so the setting must hold at least 16 digits.
        for (std::size_t i = 0; i < hex.size(); i += 2)
            salt.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
        const std::string keyPassword = settings::PREFS_PASSWORD_KEY;
        unsigned char keyStream[16];
        PKCS5_PBKDF2_HMAC(keyPassword.data(), static_cast<int>(keyPassword.size()), salt.data(), 8, 1000,
                          EVP_sha1(), 16, keyStream);
        // 16 bytes encode to 24 characters and EVP_EncodeBlock adds a NUL, 25 bytes in all. That
        // NUL lets the array be read as a C string.
        unsigned char b64[32] = {};
        EVP_EncodeBlock(b64, keyStream, 16);
        saltForKey = reinterpret_cast<char*>(b64);
        const std::string ivPassword = settings::PREFS_PASSWORD_IV;
        // A single 48-byte stream is cut in two, bytes 0..31 for the key and 32..47 for the IV.
        // Separate calls with this password would both start at the beginning of the stream,
        // making the IV equal to the key's first 16 bytes.
        unsigned char stream[48];
        PKCS5_PBKDF2_HMAC(ivPassword.data(), static_cast<int>(ivPassword.size()), salt.data(), 8, 1000,
                          EVP_sha1(), 48, stream);
        key.assign(stream, stream + 32);
        iv.assign(stream + 32, stream + 48);
    }

    static std::string Md5Hex(const std::string& text) {
        unsigned char digest[16];
        unsigned int n = 0;
        EVP_Digest(text.data(), text.size(), digest, &n, EVP_md5(), nullptr);
        std::string out;
        char buf[3];
        for (unsigned char b : digest) {
            // Zero padding keeps two digits for bytes below 16 (10 gives "0a"), so the text has 32
            // characters whatever the digest.
            std::snprintf(buf, sizeof buf, "%02x", b);
            out += buf;
        }
        return out;
    }

    // The value plays no part in the name, so writing a key again lands on the same entry.
    std::string StorageKey(const std::string& key) const { return Md5Hex(key + saltForKey); }

    // Undoes Base64, then AES-256-CBC with its padding, and returns the value and its hash still
    // joined; comparing the two is left to the caller.
    std::string Open(const std::string& stored) const {
        Bytes cipher(stored.size());
        const int decoded =
            EVP_DecodeBlock(cipher.data(), reinterpret_cast<const unsigned char*>(stored.data()),
                            static_cast<int>(stored.size()));
        EXPECT_GE(decoded, 0);
        // EVP_DecodeBlock counts padding characters as zero bytes: 24 characters ending in "=="
        // give 18, of which 16 are ciphertext. Without the subtraction the length would not be
        // whole blocks and the final step would fail.
        std::size_t length = static_cast<std::size_t>(decoded);
        if (stored.ends_with("=="))
            length -= 2;
        else if (stored.ends_with("="))
            length -= 1;
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data());
        // EVP_DecryptUpdate may need room for one block more than its input.
        Bytes plain(length + 16);
        int n1 = 0, n2 = 0;
        EVP_DecryptUpdate(ctx, plain.data(), &n1, cipher.data(), static_cast<int>(length));
        // The update holds back the last block; this call checks and strips its PKCS #7 padding
        // and writes what is left after the first n1 bytes. The text is therefore n1 + n2 long,
        // shorter than the buffer.
        const int ok = EVP_DecryptFinal_ex(ctx, plain.data() + n1, &n2);
        EVP_CIPHER_CTX_free(ctx);
        EXPECT_EQ(ok, 1);
        return std::string(plain.begin(), plain.begin() + n1 + n2);
    }
};

class SecurityPlayerPrefsTest : public ::testing::Test {
  protected:
    // A culture left set would change how later tests in the same process write and read numbers.
    void TearDown() override { SecurityPlayerPrefs::SetCulture(nullptr); }
    // Returns a reference into the store, so a caller that rewrites the record must copy the text
    // first to compare old with new.
    const std::string& Stored(const std::string& key) const {
        return store.entries().at(reader.StorageKey(key));
    }

    // The binding refers to the store, so the store has to be declared first and destroyed last.
    ScriptedPreferenceStorage store;
    const BackingStoreBinding binding{store};
    IndependentReader reader;
};

TEST_F(SecurityPlayerPrefsTest, RecordReadsBackThroughIndependentDecryption) {
    SecurityPlayerPrefs::SetLong("Credit", 5000000000LL);
    SecurityPlayerPrefs::SetString("Reel", "17|2|17");
    SecurityPlayerPrefs::SetString("isSound", "");

    ASSERT_EQ(store.entries().size(), 3u);
    EXPECT_EQ(reader.saltForKey.size(), 24u);
    EXPECT_TRUE(reader.saltForKey.ends_with("=="));
    for (const auto& [key, value] :
         {std::pair{"Credit", "5000000000"}, {"Reel", "17|2|17"}, {"isSound", ""}}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(store.HasKey(reader.StorageKey(key)));
        const std::string& stored = Stored(key);
        EXPECT_EQ(stored.find_first_of("\r\n-_"), std::string::npos);
        const std::string sealed = reader.Open(stored);
        // The hash covers the value alone; neither the key nor the salt goes into it.
        EXPECT_EQ(sealed, std::string(value) + IndependentReader::Md5Hex(value));
        // 16 * (floor(n / 16) + 1) bytes of ciphertext, in Base64.
        const std::size_t cipherBytes = 16 * (sealed.size() / 16 + 1);
        // For "5000000000": 10 + 32 = 42 characters, 48 bytes of ciphertext, 4 * (50 / 3) = 64
        // characters. Adding 2 rounds the division up.
        EXPECT_EQ(stored.size(), 4 * ((cipherBytes + 2) / 3));
    }
    EXPECT_EQ(Stored("isSound").size(), 64u);  // the shortest record
    EXPECT_EQ(SecurityPlayerPrefs::MakeHash("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(SecurityPlayerPrefs::MakeHash(""), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(SecurityPlayerPrefsTest, DocumentedEdgeCases) {
    const std::string nonAscii = "Grüße ★ 日本語";
    // The last 32 characters look like a hash themselves, so this value survives only if exactly
    // the final 32 characters of the decrypted text are cut off.
    const std::string hexTail = "value-0123456789abcdef0123456789abcdef";
    struct Case {
        const char* name;
        std::function<void()> write;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"same value gives the same text under any key",
         [] {
             SecurityPlayerPrefs::SetInt("A", 42);
             SecurityPlayerPrefs::SetInt("B", 42);
         },
         [&] {
             EXPECT_EQ(Stored("A"), Stored("B"));
             EXPECT_NE(reader.StorageKey("A"), reader.StorageKey("B"));
             // A copy, since a reference would follow the rewrite and compare the record with
             // itself.
             const std::string before = Stored("A");
             SecurityPlayerPrefs::SetInt("A", 42);
             EXPECT_EQ(Stored("A"), before);
         }},
        {"a record copied under another key reads there", [] { SecurityPlayerPrefs::SetInt("A", 7); },
         [&] {
             // The decrypted text does not name its key, so the record opens under any name.
             store.SetString(reader.StorageKey("B"), Stored("A"));
             EXPECT_EQ(SecurityPlayerPrefs::GetInt("B", 0), 7);
         }},
        {"empty text reads as the default", [] { SecurityPlayerPrefs::SetString("K", ""); },
         [] {
             // The record exists and its hash matches; it is the empty value that selects the
             // default.
             EXPECT_EQ(SecurityPlayerPrefs::GetString("K", "dflt"), "dflt");
             EXPECT_EQ(SecurityPlayerPrefs::GetInt("K", 9), 9);
         }},
        {"a 64-bit value through GetInt and GetLong",
         [] { SecurityPlayerPrefs::SetLong("Credit", 5000000000LL); },
         [] {
             // Too large for 32 bits, so the default comes back and not the low bits, which would
             // be 705032704.
             EXPECT_EQ(SecurityPlayerPrefs::GetInt("Credit", 300), 300);
             EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 300), 5000000000LL);
             // The two-step read of the start-up: the 32-bit read is the 64-bit default.
             EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", SecurityPlayerPrefs::GetInt("Credit", 300)),
                       5000000000LL);
         }},
        {"the extremes of both integer types",
         [] {
             SecurityPlayerPrefs::SetInt("I", std::numeric_limits<std::int32_t>::min());
             SecurityPlayerPrefs::SetLong("L", std::numeric_limits<std::int64_t>::max());
         },
         [] {
             EXPECT_EQ(SecurityPlayerPrefs::GetInt("I", 0), std::numeric_limits<std::int32_t>::min());
             EXPECT_EQ(SecurityPlayerPrefs::GetLong("L", 0), std::numeric_limits<std::int64_t>::max());
         }},
        {"\"12\" through GetInt", [] { SecurityPlayerPrefs::SetString("N", "12"); },
         [] { EXPECT_EQ(SecurityPlayerPrefs::GetInt("N", -1), 12); }},
        {"\"abc\" through GetInt", [] { SecurityPlayerPrefs::SetString("N", "abc"); },
         [] {
             EXPECT_EQ(SecurityPlayerPrefs::GetInt("N", -1), -1);
             EXPECT_EQ(SecurityPlayerPrefs::GetLong("N", -2), -2);
             EXPECT_EQ(SecurityPlayerPrefs::GetFloat("N", 0.5f), 0.5f);
             // The record itself is sound; only the number parsing failed above.
             EXPECT_EQ(SecurityPlayerPrefs::GetString("N", ""), "abc");
         }},
        {"non-ASCII text comes back unchanged", [&] { SecurityPlayerPrefs::SetString("T", nonAscii); },
         [&] { EXPECT_EQ(SecurityPlayerPrefs::GetString("T", ""), nonAscii); }},
        {"a value ending in 32 hex digits", [&] { SecurityPlayerPrefs::SetString("H", hexTail); },
         [&] { EXPECT_EQ(SecurityPlayerPrefs::GetString("H", ""), hexTail); }},
        {"a float round trip", [] { SecurityPlayerPrefs::SetFloat("F", 0.1f); },
         [] { EXPECT_EQ(SecurityPlayerPrefs::GetFloat("F", 0), 0.1f); }},
        {"a tampered record is left in place and reads as the default",
         [] { SecurityPlayerPrefs::SetInt("Credit", 300); },
         [&] {
             // Still decrypts, but the hash no longer matches the value.
             const std::string forged =
                 SecurityPlayerPrefs::Encrypt("999999" + IndependentReader::Md5Hex("300"));
             store.SetString(reader.StorageKey("Credit"), forged);
             EXPECT_EQ(SecurityPlayerPrefs::GetInt("Credit", 5), 5);
             // Reading a rejected record neither deletes nor rewrites it.
             EXPECT_EQ(Stored("Credit"), forged);
             // Five characters cannot hold a 32-character hash, so there is nothing to split off.
             store.SetString(reader.StorageKey("Credit"), SecurityPlayerPrefs::Encrypt("short"));
             EXPECT_EQ(SecurityPlayerPrefs::GetInt("Credit", 5), 5);
         }},
        {"DeleteKey", [] { SecurityPlayerPrefs::SetInt("D", 1); },
         [&] {
             SecurityPlayerPrefs::DeleteKey("D");
             EXPECT_FALSE(store.HasKey(reader.StorageKey("D")));
             EXPECT_EQ(SecurityPlayerPrefs::GetInt("D", 4), 4);
         }},
        {"DeleteAll removes foreign entries too",
         [&] {
             SecurityPlayerPrefs::SetInt("D", 1);
             // Written straight to the store under a plain name, not a hashed one.
             store.SetString("foreign", "x");
         },
         [&] {
             SecurityPlayerPrefs::DeleteAll();
             EXPECT_TRUE(store.entries().empty());
         }},
        {"a missing key reads as the default", [] {},
         [] {
             EXPECT_EQ(SecurityPlayerPrefs::GetLong("nothing", 300), 300);
             EXPECT_EQ(SecurityPlayerPrefs::GetString("nothing", "False"), "False");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows reuse keys such as "N" and "Credit", so each must start from an empty store.
        store.DeleteAll();
        c.write();
        c.check();
    }
}

TEST_F(SecurityPlayerPrefsTest, UndecodableStoredTextReadsAsDefault) {
    // 2 + 32 characters encrypt to 48 bytes, which is 64 Base64 characters without padding. The
    // cut positions below count on that length.
    const std::string valid = SecurityPlayerPrefs::Encrypt("12" + IndependentReader::Md5Hex("12"));
    const std::string cases[] = {
        "not base64!",                                  // outside the alphabet
        valid.substr(0, valid.size() - 1),              // not whole quads
        "QUJD",                                         // 3 bytes: not whole blocks
        valid.substr(0, 44) + "==" + valid.substr(46),  // padding in the middle
        "A===",                                         // too much padding
        valid.substr(0, 24),                            // 18 bytes: not whole blocks
        SecurityPlayerPrefs::Encrypt("x").substr(0, 20) + "AAAAAAAAAAAAAAAAAAAAAA==",  // bad PKCS #7 padding
        std::string(valid.size(), '/'),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        store.SetString(reader.StorageKey("N"), text);
        EXPECT_NO_THROW(EXPECT_EQ(SecurityPlayerPrefs::GetInt("N", -7), -7));
        EXPECT_EQ(SecurityPlayerPrefs::GetString("N", "dflt"), "dflt");
    }
    // The undamaged text reads as 12 under the same name, so the defaults above came from the
    // damage.
    store.SetString(reader.StorageKey("N"), valid);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("N", -7), 12);
}

TEST_F(SecurityPlayerPrefsTest, ValueTextsFollowTheCulture) {
    SecurityPlayerPrefs::SetCulture(&platform::Culture::Get("de-DE"));
    SecurityPlayerPrefs::SetFloat("F", 1.5f);
    SecurityPlayerPrefs::SetInt("I", -12);
    EXPECT_EQ(reader.Open(Stored("F")), "1,5" + IndependentReader::Md5Hex("1,5"));
    EXPECT_EQ(reader.Open(Stored("I")), "-12" + IndependentReader::Md5Hex("-12"));
    EXPECT_EQ(SecurityPlayerPrefs::GetFloat("F", 0), 1.5f);
    // The record still says "1,5"; only the reading changes. Numbers saved under one culture must
    // be read under the same one.
    SecurityPlayerPrefs::SetCulture(nullptr);
    EXPECT_EQ(SecurityPlayerPrefs::GetFloat("F", 0), 15.0f);  // "," groups digits in en-US
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("I", 0), -12);
}

TEST_F(SecurityPlayerPrefsTest, SaveReachesTheBackingStore) {
    SecurityPlayerPrefs::SetInt("PlayCount", 1);
    EXPECT_EQ(store.saveCount(), 0);  // setters never save
    SecurityPlayerPrefs::Save();
    EXPECT_EQ(store.saveCount(), 1);
}

TEST(SecurityPlayerPrefsBoolTest, ParseBool) {
    struct Case {
        const char* text;
        bool fallback;
        bool expected;
    };
    // Recognised words are paired with the opposite fallback, so the result must come from the
    // text. Case and surrounding spaces do not matter; other text, such as "yes", gives the
    // fallback.
    const Case cases[] = {{"True", false, true},  {"False", true, false}, {" true ", false, true},
                          {"FALSE", true, false}, {"", true, true},       {"yes", false, false},
                          {"1", true, true}};
    for (const Case& c : cases)
        EXPECT_EQ(SecurityPlayerPrefs::ParseBool(c.text, c.fallback), c.expected) << c.text;
}

// Scenes bind the store one inside another (a test's store, then its fixture's); each binding that
// goes puts back the one before it, and the last leaves none of them bound.
TEST(BackingStoreBindingTest, AGoneBindingPutsBackTheStoreItReplaced) {
    ScriptedPreferenceStorage outer, inner;
    {
        const BackingStoreBinding first(outer);
        {
            const BackingStoreBinding second(inner);
            SecurityPlayerPrefs::SetInt("Bet", 2);
        }
        SecurityPlayerPrefs::SetInt("Payline", 3);
    }
    // Neither store is bound now: the value still reads back below, but both keep their single
    // entry.
    SecurityPlayerPrefs::SetInt("Credit", 9);
    EXPECT_EQ(inner.entries().size(), 1u);
    EXPECT_EQ(outer.entries().size(), 1u);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Credit", 0), 9);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Payline", 0), 0);
}

}  // namespace
