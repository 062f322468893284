// Both crypto libraries against published vectors and against each other: the preference store's
// records must be the same bytes whichever library made them, so a player's data moves between the
// desktop and the browser builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/BackingStoreBinding.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "platform/crypto/libraries.hpp"
#include "platform/preference_storage.hpp"
#include "support/scripted_preference_storage.hpp"

namespace {

using platform::Crypto;
using Bytes = Crypto::Bytes;
using Direction = Crypto::Direction;

// BACKENDS takes the addresses of the objects these references are bound to, so the references
// must stay declared first.
const Crypto& OPENSSL = platform::OpenSslCrypto();
const Crypto& MBEDTLS = platform::MbedTlsCrypto();
const Crypto* const BACKENDS[] = {&OPENSSL, &MBEDTLS};

// Two digits make one byte, and an odd last digit is dropped: "0a1" gives the single byte 0x0a.
Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const Bytes& bytes) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        // The high half goes first and the digits are lower case, as in the expected strings: 0xd4
        // becomes "d4".
        out += HEX[b >> 4];
        out += HEX[b & 0xF];
    }
    return out;
}

Bytes FromText(const std::string& text) {
    return {text.begin(), text.end()};
}

// AES-256 takes a 32-byte key and CBC a 16-byte IV; the refusal cases further down use one byte
// less of each.
const Bytes NIST_KEY = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const Bytes NIST_IV = FromHex("000102030405060708090a0b0c0d0e0f");

class CryptoBackendTest : public ::testing::TestWithParam<const Crypto*> {
  protected:
    const Crypto& crypto() const { return *GetParam(); }
};

// Fixed outside values come first, because two libraries that agree with each other could still
// both be wrong.
TEST_P(CryptoBackendTest, PublishedVectors) {
    // MD5 (RFC 1321 test suite).
    for (const auto& [text, digest] : {std::pair{"", "d41d8cd98f00b204e9800998ecf8427e"},
                                       {"abc", "900150983cd24fb0d6963f7d28e17f72"},
                                       {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"}}) {
        SCOPED_TRACE(text);
        const auto md5 = crypto().Md5(text);
        ASSERT_TRUE(md5);
        EXPECT_EQ(ToHex(Bytes(md5->begin(), md5->end())), digest);
    }

    // PBKDF2-HMAC-SHA1 (RFC 6070), including NUL bytes inside the password and the salt.
    struct Pbkdf2Case {
        std::string password, salt;
        unsigned iterations;
        const char* derived;
    };
    const Pbkdf2Case pbkdf2[] = {
        {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const Pbkdf2Case& c : pbkdf2) {
        SCOPED_TRACE(c.derived);
        // The length to derive follows from the expected digits: 40 digits ask for 20 bytes, one
        // whole SHA-1 output. The 50-digit case asks for 25 and so needs a second output block,
        // and the 32-digit case asks for 16 and cuts the first one short.
        const std::size_t length = std::string(c.derived).size() / 2;
        EXPECT_EQ(ToHex(crypto().Pbkdf2HmacSha1(c.password, FromText(c.salt), c.iterations, length)),
                  c.derived);
    }

    // AES-256-CBC (NIST SP 800-38A F.2.5): four whole blocks, then one block of PKCS#7 padding.
    const Bytes plain = FromHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const std::string nist =
        "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
        "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";
    const auto sealed = crypto().Aes256Cbc(Direction::Encrypt, plain, NIST_KEY, NIST_IV);
    ASSERT_TRUE(sealed);
    // PKCS#7 always adds padding, a whole block when the input already fills its blocks: 64 + 16 =
    // 80.
    ASSERT_EQ(sealed->size(), 80u);
    // 128 digits are the first 64 bytes. The padding block is not part of the published vector, so
    // only its size and the round trip below check it.
    EXPECT_EQ(ToHex(*sealed).substr(0, 128), nist);
    EXPECT_EQ(crypto().Aes256Cbc(Direction::Decrypt, *sealed, NIST_KEY, NIST_IV), plain);

    // Base64 (RFC 4648 section 10).
    for (const auto& [text, base64] : {std::pair{"", ""},
                                       {"f", "Zg=="},
                                       {"fo", "Zm8="},
                                       {"foo", "Zm9v"},
                                       {"foob", "Zm9vYg=="},
                                       {"fooba", "Zm9vYmE="},
                                       {"foobar", "Zm9vYmFy"}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(crypto().Base64Encode(FromText(text)), base64);
        // The empty text must decode to an empty value, which is not the same as the missing value
        // that stands for a refusal.
        EXPECT_EQ(crypto().Base64Decode(base64), FromText(text));
    }
}

// A ciphertext block whose plaintext ends in the given bytes, with no valid padding block after it.
Bytes BlockEndingIn(const Crypto& crypto, const std::string& tailHex) {
    // 32 digits fill one 16-byte block. The tail "020303" gives 13 bytes of 0xaa, then 02 03 03:
    // the last byte claims three bytes of padding, but the first of those three is 02.
    Bytes plain = FromHex(std::string(32 - tailHex.size(), 'a') + tailHex);
    Bytes sealed = *crypto.Aes256Cbc(Direction::Encrypt, plain, NIST_KEY, NIST_IV);
    // Encryption added a padding block of its own, making 32 bytes. In CBC the first block depends
    // only on the key, the IV and the first plaintext block, so it still decrypts alone, and its
    // own last bytes are then taken for the padding.
    sealed.resize(16);
    return sealed;
}

TEST_P(CryptoBackendTest, RefusesWhatTheStoreMustNotRead) {
    struct CipherCase {
        const char* name;
        Direction direction;
        Bytes input, key, iv;
    };
    // The lengths 15 and 17 lie on either side of a whole block. The padding byte "11" is
    // hexadecimal for 17, one more than a block can hold.
    const CipherCase ciphers[] = {
        {"no ciphertext", Direction::Decrypt, {}, NIST_KEY, NIST_IV},
        {"part of a block", Direction::Decrypt, Bytes(15, 1), NIST_KEY, NIST_IV},
        {"a block and a bit", Direction::Decrypt, Bytes(17, 1), NIST_KEY, NIST_IV},
        {"padding byte 0", Direction::Decrypt, BlockEndingIn(crypto(), "00"), NIST_KEY, NIST_IV},
        {"padding byte beyond a block", Direction::Decrypt, BlockEndingIn(crypto(), "11"), NIST_KEY, NIST_IV},
        {"padding bytes that disagree", Direction::Decrypt, BlockEndingIn(crypto(), "020303"), NIST_KEY,
         NIST_IV},
        {"short key", Direction::Encrypt, Bytes(3, 1), Bytes(31, 0), NIST_IV},
        {"short iv", Direction::Encrypt, Bytes(3, 1), NIST_KEY, Bytes(15, 0)},
    };
    for (const CipherCase& c : ciphers) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(crypto().Aes256Cbc(c.direction, c.input, c.key, c.iv));
    }
    // A padding that is right reads, so the refusals above are about the padding itself.
    EXPECT_EQ(crypto().Aes256Cbc(Direction::Decrypt, BlockEndingIn(crypto(), "0202"), NIST_KEY, NIST_IV),
              FromHex(std::string(28, 'a')));

    // Decoding is strict: missing or misplaced padding, white space, the URL alphabet's "-" and
    // "_", and data after the padding are all refused. If one library were more lenient, the two
    // would disagree on which records can be read.
    for (const char* text : {"Zg=", "Zg", "Z===", "====", "Zg=a", "Z=g=", "Zm9v\n", "Zm9v Zm9v", "Zm9-",
                             "Zm9_", "Zm9vYg==Zm9v"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(crypto().Base64Decode(text));
    }
    // Zero iterations or zero length has no meaningful key. The function returns plain bytes and
    // not an optional, so the refusal shows as an empty result.
    EXPECT_TRUE(crypto().Pbkdf2HmacSha1("password", FromText("salt"), 0, 20).empty());
    EXPECT_TRUE(crypto().Pbkdf2HmacSha1("password", FromText("salt"), 1, 0).empty());
}

// Naming the instances after the library makes a failing test say which one failed; the test
// framework needs these names to be unique.
INSTANTIATE_TEST_SUITE_P(Backends, CryptoBackendTest, ::testing::ValuesIn(BACKENDS),
                         [](const auto& info) { return std::string(info.param->Name()); });

TEST(CryptoBackendsTest, EachOpensWhatTheOtherSealed) {
    const Bytes key = OPENSSL.Pbkdf2HmacSha1("key", FromText("salt"), 1000, 32);
    const Bytes iv = MBEDTLS.Pbkdf2HmacSha1("iv", FromText("salt"), 1000, 16);
    // Everything below uses this key, so the test stops here if the libraries derive different
    // ones.
    ASSERT_EQ(key, MBEDTLS.Pbkdf2HmacSha1("key", FromText("salt"), 1000, 32));
    // The lengths cluster around block edges: 0 and 15 bytes seal to 16, while 16 and 17 seal to
    // 32.
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 255u}) {
        SCOPED_TRACE(length);
        Bytes plain(length);
        // The cast keeps the low eight bits: i = 7 gives 270, stored as 14. As 37 is odd, no byte
        // value repeats within 256 positions, so swapped or repeated blocks would show.
        for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<unsigned char>(i * 37 + 11);
        const auto byOpenSsl = OPENSSL.Aes256Cbc(Direction::Encrypt, plain, key, iv);
        const auto byMbedTls = MBEDTLS.Aes256Cbc(Direction::Encrypt, plain, key, iv);
        ASSERT_TRUE(byOpenSsl && byMbedTls);
        EXPECT_EQ(*byOpenSsl, *byMbedTls);
        // Each library opens the other's output, so an error that cancels out within one library
        // cannot hide.
        EXPECT_EQ(MBEDTLS.Aes256Cbc(Direction::Decrypt, *byOpenSsl, key, iv), plain);
        EXPECT_EQ(OPENSSL.Aes256Cbc(Direction::Decrypt, *byMbedTls, key, iv), plain);
        const std::string text = OPENSSL.Base64Encode(*byOpenSsl);
        EXPECT_EQ(MBEDTLS.Base64Encode(*byMbedTls), text);
        EXPECT_EQ(MBEDTLS.Base64Decode(text), OPENSSL.Base64Decode(text));
    }
}

class StoreAcrossBackendsTest : public ::testing::Test {
  protected:
    // The chosen library is static state that would carry over into later tests; TearDown also
    // runs after a failed assertion.
    void TearDown() override { SecurityPlayerPrefs::SetCrypto(nullptr); }

    static void WriteGame(const Crypto& crypto, platform::PreferenceStorage& store) {
        SecurityPlayerPrefs::SetCrypto(&crypto);
        // The static calls below name no store; the binding directs them to this one, so it has to
        // exist before the first call and live until the last.
        const BackingStoreBinding binding(store);
        // This value does not fit in 32 bits, so a record cut to an int would be noticed.
        SecurityPlayerPrefs::SetLong("Credit", 5000000000LL);
        SecurityPlayerPrefs::SetInt("Bet", 3);
        SecurityPlayerPrefs::SetString("Reel", "17|2|17");
        SecurityPlayerPrefs::SetString("isSound", "True");
        SecurityPlayerPrefs::SetString("Name", "Grüße ★ 日本語 and a value long enough for several blocks");
        SecurityPlayerPrefs::SetFloat("Volume", 0.25f);
    }

    // Each default passed here differs from the value written, so a missing or unreadable record
    // cannot pass as a good one.
    static void ExpectGame(const Crypto& crypto, platform::PreferenceStorage& store) {
        SecurityPlayerPrefs::SetCrypto(&crypto);
        const BackingStoreBinding binding(store);
        EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 0), 5000000000LL);
        EXPECT_EQ(SecurityPlayerPrefs::GetInt("Bet", 0), 3);
        EXPECT_EQ(SecurityPlayerPrefs::GetString("Reel", ""), "17|2|17");
        EXPECT_TRUE(SecurityPlayerPrefs::ParseBool(SecurityPlayerPrefs::GetString("isSound", ""), false));
        EXPECT_EQ(SecurityPlayerPrefs::GetString("Name", ""),
                  "Grüße ★ 日本語 and a value long enough for several blocks");
        // 0.25 is exact in binary, which makes comparing for equality sound.
        EXPECT_EQ(SecurityPlayerPrefs::GetFloat("Volume", 0), 0.25f);
    }
};

TEST_F(StoreAcrossBackendsTest, RecordsAreTheSameBytesAndReadBothWays) {
    ScriptedPreferenceStorage byOpenSsl, byMbedTls;
    WriteGame(OPENSSL, byOpenSsl);
    WriteGame(MBEDTLS, byMbedTls);
    // Two empty stores would also compare equal, so the count first proves that the six values
    // were written.
    ASSERT_EQ(byOpenSsl.entries().size(), 6u);
    EXPECT_EQ(byOpenSsl.entries(), byMbedTls.entries());

    // The stores are swapped: each library reads the records that the other one wrote.
    ExpectGame(MBEDTLS, byOpenSsl);
    ExpectGame(OPENSSL, byMbedTls);
}

}  // namespace
