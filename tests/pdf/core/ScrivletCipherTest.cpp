// RC4 and AES against their published test vectors and against openssl on random data.
#include <gtest/gtest.h>

#include <cstring>

#include "pdf/core/ScrivletAES.h"
#include "pdf/core/ScrivletEncrypt.h"
#include "tests/pdf/core/ToolOracle.h"

namespace parch {
namespace {

using oracle::FromHex;
using oracle::RandomBytes;
using oracle::ToHex;

const std::uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}
std::uint8_t* Bytes(std::string& s) {
    return reinterpret_cast<std::uint8_t*>(s.data());
}

// openssl's cipher output for data in a scratch file; the legacy provider holds RC4.
std::string Openssl(const std::string& cipher, const std::string& key, const std::string& iv, const std::string& data,
                    bool decrypt = false) {
    const std::string file = oracle::WriteScratchFile("cipher.bin", data);
    std::string command = "openssl enc -provider legacy -provider default -" + cipher + (decrypt ? " -d" : "") +
                          " -nopad -K " + ToHex(key) + " -in " + file;
    if (!iv.empty()) command += " -iv " + ToHex(iv);
    return oracle::RunTool(command + " 2>/dev/null");
}

// RC4 run over zero bytes returns its keystream unchanged, since each output byte is the keystream
// XORed with zero, so the published key streams can be compared directly.
TEST(RC4, MatchesRfc6229KeyStreams) {
    const std::string zeros(32, '\0');
    EXPECT_EQ(ToHex(RC4Crypt(FromHex("0102030405"), zeros)),
              "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919");
    EXPECT_EQ(ToHex(RC4Crypt(FromHex("0102030405060708"), zeros)),
              "97ab8a1bf0afb96132f2f67258da15a88263efdb45c4a18684ef87e6b19e5b09");
    EXPECT_EQ(ToHex(RC4Crypt(FromHex("0102030405060708090a0b0c0d0e0f10"), zeros)),
              "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c");
}

// The same call both encrypts and decrypts, because RC4 XORs one keystream over the data; running
// it twice with one key must give the data back.
TEST(RC4, AgreesWithOpensslAndUndoesItself) {
    const std::string key = RandomBytes(16, 1);
    const std::string data = RandomBytes(5000, 2);
    const std::string encrypted = RC4Crypt(key, data);
    EXPECT_EQ(encrypted, Openssl("rc4", key, "", data));
    EXPECT_EQ(RC4Crypt(key, encrypted), data);
    EXPECT_EQ(RC4Crypt(key, ""), "");
    // An empty key would divide by zero in the key schedule; the data comes back unchanged.
    EXPECT_EQ(RC4Crypt("", "data"), "data");
}

// One published case: a hex key of 16, 24 or 32 bytes and the hex ciphertext of the shared
// plaintext block.
struct Fips197Case {
    const char* key;
    const char* cipher;
};

TEST(AES, BlockOperationsMatchFips197ForAllKeySizes) {
    const std::string plain = FromHex("00112233445566778899aabbccddeeff");
    const Fips197Case cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto& c : cases) {
        const std::string key = FromHex(c.key);
        TAESContext encryption, decryption;
        // The encryption key is set up with its length in bytes and the decryption key with its
        // length in bits, so both forms are exercised on every key size.
        ASSERT_EQ(AESEncryptKey(Bytes(key), static_cast<int>(key.size()), encryption), AESOk);
        ASSERT_EQ(AESDecryptKey(Bytes(key), static_cast<int>(key.size() * 8), decryption), AESOk);
        // The round count is key words plus six, kept times 16: for a 16-byte key that is 4 + 6 =
        // 10 rounds, or 160. A 24-byte key gives 192 and a 32-byte key 224.
        EXPECT_EQ(encryption.RoundsTimes16, 16 * (key.size() / 4 + 6));
        std::string block = plain;
        // The same pointer is passed as input and output, so the block functions must work in
        // place.
        ASSERT_EQ(AESEncryptBlock(Bytes(block), Bytes(block), encryption), AESOk);
        EXPECT_EQ(ToHex(block), c.cipher);
        ASSERT_EQ(AESDecryptBlock(Bytes(block), Bytes(block), decryption), AESOk);
        EXPECT_EQ(block, plain);
    }
}

TEST(AES, KeySetUpAcceptsByteAndBitLengthsOnly) {
    const std::string key = RandomBytes(32, 4);
    TAESContext byBytes, byBits;
    EXPECT_EQ(AESEncryptKey(Bytes(key), 16, byBytes), AESOk);
    EXPECT_EQ(AESEncryptKey(Bytes(key), 128, byBits), AESOk);
    EXPECT_EQ(byBytes.RoundKeys, byBits.RoundKeys);
    EXPECT_EQ(byBytes.RoundsTimes16, byBits.RoundsTimes16);

    // A copy of a prepared context lets the test check that a failed set-up with 20 bytes, neither
    // a byte nor a bit length, writes no round keys.
    TAESContext untouched = byBytes;
    EXPECT_EQ(AESEncryptKey(Bytes(key), 20, untouched), AESFailure);
    EXPECT_EQ(untouched.RoundKeys, byBytes.RoundKeys);
    // A context that never had a key set up refuses to encrypt.
    TAESContext empty;
    std::string block(16, 'x');
    EXPECT_EQ(AESEncryptBlock(Bytes(block), Bytes(block), empty), AESFailure);
    // ECB works on whole blocks only; 15 bytes is not a multiple of 16 and fails.
    EXPECT_EQ(AESECBEncrypt(Bytes(block), Bytes(block), 15, byBytes), AESFailure);
}

// Increments a 16-byte big-endian counter for CTR mode, the way openssl's ctr mode counts.
void IncrementCounter(std::uint8_t* counter) {
    // Adds one to the last byte and carries left while a byte wraps to zero: ...00 ff ff becomes
    // ...01 00 00. All ff wraps to all zero when i falls below 0.
    for (int i = 15; i >= 0 && ++counter[i] == 0; --i) {}
}

// Every mode against openssl on random data; the streaming modes are run in uneven pieces to
// check that a partly used block carries over from call to call.
TEST(AES, ModesAgreeWithOpensslOnRandomData) {
    for (std::size_t keySize : {16u, 24u, 32u}) {
        // The key size doubles as the random seed, so each size gets a different key.
        const std::string key = RandomBytes(keySize, static_cast<std::uint32_t>(keySize));
        const std::string iv = RandomBytes(16, 99);
        const std::string bits = std::to_string(keySize * 8);
        // 160 bytes is ten whole blocks for ECB and CBC; 173 bytes ends in a partial block for the
        // streaming modes.
        const std::string blocks = RandomBytes(160, 5);
        const std::string odd = RandomBytes(173, 6);
        TAESContext encryption, decryption;
        ASSERT_EQ(AESEncryptKey(Bytes(key), static_cast<int>(keySize), encryption), AESOk);
        ASSERT_EQ(AESDecryptKey(Bytes(key), static_cast<int>(keySize), decryption), AESOk);

        std::string out = blocks;
        ASSERT_EQ(AESECBEncrypt(Bytes(blocks), Bytes(out), out.size(), encryption), AESOk);
        EXPECT_EQ(out, Openssl("aes-" + bits + "-ecb", key, "", blocks)) << bits;
        ASSERT_EQ(AESECBDecrypt(Bytes(out), Bytes(out), out.size(), decryption), AESOk);
        EXPECT_EQ(out, blocks);

        EXPECT_EQ(AESCBCEncrypt(key, iv, blocks), Openssl("aes-" + bits + "-cbc", key, iv, blocks)) << bits;
        EXPECT_EQ(AESCBCDecrypt(key, iv, AESCBCEncrypt(key, iv, blocks)), blocks) << bits;

        using StreamMode = int (*)(const std::uint8_t*, std::uint8_t*, std::size_t, std::uint8_t*, TAESContext&);
        const std::pair<const char*, StreamMode> modes[] = {
            {"cfb", AESCFBEncrypt}, {"ofb", AESOFBCrypt}, {"ctr", nullptr}};
        for (const auto& [name, mode] : modes) {
            std::string result = odd;
            // The chaining value is a fresh copy of the IV for each mode, because the modes
            // overwrite it as they go.
            std::string chain = iv;
            // The mode state is reset so that a partly used block left by the previous mode does
            // not carry into the next one.
            AESModeReset(encryption);
            // Pieces grow 5, 11, 17, ... and start at 0, 5, 16, 33, 56, 85, 120, 161, so most
            // calls begin or end inside a block.
            for (std::size_t start = 0, piece = 5; start < odd.size(); start += piece, piece += 6) {
                // The last piece is trimmed to what is left: at 161 it is min(47, 12) = 12.
                const std::size_t count = std::min(piece, odd.size() - start);
                const int code =
                    mode ? mode(Bytes(result) + start, Bytes(result) + start, count, Bytes(chain), encryption)
                         : AESCTRCrypt(Bytes(result) + start, Bytes(result) + start, count, Bytes(chain),
                                       IncrementCounter, encryption);
                ASSERT_EQ(code, AESOk);
            }
            EXPECT_EQ(result, Openssl("aes-" + bits + "-" + name, key, iv, odd)) << name << " " << bits;
        }

        // openssl's CFB output serves as the ciphertext. CFB decryption runs the forward cipher,
        // so it takes the encryption context, not the decryption one.
        std::string plain = Openssl("aes-" + bits + "-cfb", key, iv, odd);
        std::string chain = iv;
        AESModeReset(encryption);
        ASSERT_EQ(AESCFBDecrypt(Bytes(plain), Bytes(plain), plain.size(), Bytes(chain), encryption), AESOk);
        EXPECT_EQ(plain, odd);
    }
}

// Only keys of 16, 24 or 32 bytes serve; a key as long as a length in bits does not.
TEST(AES, CbcStringsTakeKeysOfSixteenTwentyFourOrThirtyTwoBytesOnly) {
    const std::string iv(16, '\x07'), data(32, 'd');
    for (const std::size_t size : {std::size_t{16}, std::size_t{24}, std::size_t{32}, std::size_t{128},
                                   std::size_t{192}, std::size_t{256}, std::size_t{20}}) {
        const std::string key(size, 'k');
        // 16, 24 and 32 serve; 128, 192 and 256 fail by being over 32, and 20 fails by not being a
        // multiple of 8.
        const bool serves = size <= 32 && size % 8 == 0;
        bool damaged = false;
        // A refused key gives an empty result and sets the damaged flag, for both directions.
        EXPECT_EQ(AESCBCEncrypt(key, iv, data, &damaged).empty(), !serves) << size;
        EXPECT_EQ(damaged, !serves) << size;
        EXPECT_EQ(AESCBCDecrypt(key, iv, data, &damaged).empty(), !serves) << size;
        EXPECT_EQ(damaged, !serves) << size;
    }
}

TEST(AES, RandomIVEncryptionPadsAndDecryptionUnpads) {
    const std::string key = RandomBytes(16, 7);
    const std::string sixteen = RandomBytes(16, 8);
    const std::string encrypted = AESEncryptWithRandomIV(key, sixteen);
    // 16 bytes of IV, 16 of data, and a full block of padding, since the data already ends on a
    // block boundary: 48.
    ASSERT_EQ(encrypted.size(), 48u);
    // Decrypting without unpadding shows the padding block: 16 bytes of value 16.
    EXPECT_EQ(AESCBCDecrypt(key, encrypted.substr(0, 16), encrypted.substr(16)), sixteen + std::string(16, '\x10'));
    EXPECT_EQ(AESDecryptWithIV(key, encrypted), sixteen);
    // Empty data still gets an IV and one padding block, 32 bytes.
    EXPECT_EQ(AESEncryptWithRandomIV(key, "").size(), 32u);
    EXPECT_EQ(AESDecryptWithIV(key, AESEncryptWithRandomIV(key, "")), "");
    for (std::size_t size : {1u, 15u, 17u, 100u}) {
        const std::string data = RandomBytes(size, static_cast<std::uint32_t>(size));
        EXPECT_EQ(AESDecryptWithIV(key, AESEncryptWithRandomIV(key, data)), data) << size;
    }
    // A 20-byte key yields an empty string instead of ciphertext.
    EXPECT_EQ(AESEncryptWithRandomIV(RandomBytes(20, 1), "data"), "");
}

TEST(AES, DecryptWithIVCutsByTheLastByte) {
    const std::string key = RandomBytes(32, 9);
    const std::string iv = RandomBytes(16, 10);
    // An IV alone, or less than one, leaves nothing to decrypt and gives an empty result.
    EXPECT_EQ(AESDecryptWithIV(key, iv), "");
    EXPECT_EQ(AESDecryptWithIV(key, iv.substr(0, 5)), "");
    std::string plain = RandomBytes(32, 11);
    // A last byte of 0 cuts nothing, so the whole plaintext comes back.
    plain.back() = '\0';
    EXPECT_EQ(AESDecryptWithIV(key, iv + AESCBCEncrypt(key, iv, plain)), plain);
    // A last byte of 32 cuts all 32 bytes, leaving an empty result.
    plain.back() = 32;
    EXPECT_EQ(AESDecryptWithIV(key, iv + AESCBCEncrypt(key, iv, plain)), "");
}

TEST(AES, AlignmentDetectionHoldsForBlockSizesFrom4To16Only) {
    for (int size = 4; size <= 16; ++size) EXPECT_EQ(AESAlignmentTest(size), AESOk) << size;
    for (int size : {-1, 0, 3, 17, 64}) EXPECT_EQ(AESAlignmentTest(size), AESFailure) << size;
}

// CBC chains blocks with XORs that run word-wise on aligned buffers and byte-wise on others:
// data, output and IV at every offset within a word give the blocks of the published example
// (NIST SP 800-38A, CBC-AES128), and decrypt back.
TEST(AES, CBCGivesTheSameBlocksAtEveryBufferAlignment) {
    const std::string key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
    const std::string plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    const std::string cipher = FromHex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");
    TAESContext encryption, decryption;
    ASSERT_EQ(AESEncryptKey(Bytes(key), 16, encryption), AESOk);
    ASSERT_EQ(AESDecryptKey(Bytes(key), 16, decryption), AESOk);
    // Shifts of 0 to 3 place data, output and IV at offsets (0,1,2), (1,2,3), (2,3,0) and (3,0,1).
    // The 64- and 32-byte buffers leave room for 32 or 16 bytes plus up to 3 of offset.
    for (std::size_t shift = 0; shift < 4; ++shift) {
        // Each buffer shifted by its own amount, so that one aligned buffer meets an unaligned one.
        std::string in(64, '\0'), out(64, '\0'), chain(32, '\0');
        std::uint8_t* data = Bytes(in) + shift;
        std::uint8_t* result = Bytes(out) + (shift + 1) % 4;
        std::uint8_t* vector = Bytes(chain) + (shift + 2) % 4;
        std::memcpy(data, plain.data(), plain.size());
        std::memcpy(vector, iv.data(), iv.size());
        ASSERT_EQ(AESCBCEncryptBlocks(data, result, plain.size(), vector, encryption), AESOk);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(result), cipher.size()), cipher) << shift;
        // Encryption left the last ciphertext block in the vector, so the IV is copied in again
        // before decrypting.
        std::memcpy(vector, iv.data(), iv.size());
        ASSERT_EQ(AESCBCDecryptBlocks(result, data, cipher.size(), vector, decryption), AESOk);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), plain.size()), plain) << shift;
        // After decryption the vector holds the last ciphertext block, ready to continue the chain
        // on a further call.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(vector), 16), cipher.substr(16)) << shift;
    }
}

// Data that is not a whole number of blocks, or a key of another length, used to give bytes
// that no one had written: now only whole blocks are decrypted and the rest is reported.
TEST(AES, PartialBlocksAndBadKeysAreReportedAsDamaged) {
    const std::string key = RandomBytes(16, 12);
    const std::string iv = RandomBytes(16, 13);
    // 37 bytes is two whole blocks and 5 left over.
    const std::string data = RandomBytes(37, 14);
    bool damaged = false;
    const std::string plain = AESCBCDecrypt(key, iv, data, &damaged);
    EXPECT_TRUE(damaged);
    EXPECT_EQ(plain, AESCBCDecrypt(key, iv, data.substr(0, 32)));
    // openssl with -d and -nopad decrypts the same two blocks and strips nothing.
    EXPECT_EQ(plain, Openssl("aes-128-cbc", key, iv, data.substr(0, 32), true));

    // The flag is written by each call: whole blocks alone clear it again.
    AESCBCDecrypt(key, iv, data.substr(0, 32), &damaged);
    EXPECT_FALSE(damaged);
    EXPECT_EQ(AESCBCEncrypt(RandomBytes(20, 1), iv, data.substr(0, 32), &damaged), "");
    EXPECT_TRUE(damaged);

    // The second plaintext block is all 4s, which reads as padding of 4. Unpadding cuts 4 bytes to
    // leave 16 A's and twelve 4s, while the trailing "xyz" is a partial block that sets the flag.
    std::string stored = iv + AESCBCEncrypt(key, iv, std::string(16, 'A') + std::string(16, '\x04'));
    stored += "xyz";
    EXPECT_EQ(AESDecryptWithIV(key, stored, &damaged), std::string(16, 'A') + std::string(12, '\x04'));
    EXPECT_TRUE(damaged);
    // Nine bytes is not even a whole IV, so the result is empty and reported as damaged.
    EXPECT_EQ(AESDecryptWithIV(key, iv.substr(0, 9), &damaged), "");
    EXPECT_TRUE(damaged);
}

}  // namespace
}  // namespace parch
