/*
 * Implements AES as FIPS 197 describes it, using tables built at compile time. It provides key
 * setup for encryption and for the equivalent inverse cipher, single-block ciphers, and the ECB,
 * CBC, CFB, OFB and CTR modes over caller buffers. Key setup fills a TAESContext whose
 * RoundsTimes16 every block and mode call checks, so a context must pass through AESEncryptKey or
 * AESDecryptKey first; block decryption needs the context from AESDecryptKey. The byte-wise modes
 * keep their place in the current block in the context's Position, so one stream can be split
 * across calls, and AESModeReset starts a new one. On x86 processors that have AES instructions,
 * CBC encryption uses them, and the string helpers at the end add length checks, a random IV and
 * padding on top of CBC.
 */
#include "pdf/core/ScrivletAES.h"

#include <sys/random.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Set only on x86 targets, where the instruction path for CBC encryption is compiled.
#define PARCH_AES_INSTRUCTIONS 1
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace parch {

namespace {

// --- Constant tables, computed at compile time from the field arithmetic of FIPS 197 ---------

constexpr std::uint8_t Times2(std::uint8_t x) {
    // Doubles in the field: shifts left and, when the top bit falls out, reduces with the field's
    // polynomial by XOR.
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

// Shift-and-add multiplication: for each set bit of b, the matching doubling of a is XORed in,
// e.g. 3·a = a ^ 2a.
constexpr std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    for (; b != 0; b >>= 1, a = Times2(a))
        if (b & 1) product ^= a;
    return product;
}

// Used with counts 1 to 4 by the S-box's affine step.
constexpr std::uint8_t RotateByte(std::uint8_t x, int count) {
    return static_cast<std::uint8_t>((x << count) | (x >> (8 - count)));
}

// The S-box and its inverse, plus four 256-entry word tables per direction, one for each byte
// position in a column; each is the table for position 0 rotated.
struct Tables {
    std::uint8_t Sbox[256]{};
    std::uint8_t InvSbox[256]{};
    std::uint32_t Encrypt[4][256]{};
    std::uint32_t Decrypt[4][256]{};
};

// Count 0 is handled on its own because shifting a 32-bit value by 32 is undefined.
constexpr std::uint32_t RotateRight(std::uint32_t value, int count) {
    return count == 0 ? value : (value >> count) | (value << (32 - count));
}

// All tables are built during compilation, so no start-up work is needed at run time.
constexpr Tables MakeTables() {
    // Powers of the generator 3 give the multiplicative inverses cheaply.
    std::uint8_t power[255]{}, logarithm[256]{};
    std::uint8_t p = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = p;
        logarithm[p] = static_cast<std::uint8_t>(i);
        // p·3 = p ^ 2p, so power walks all 255 non-zero elements and logarithm is its inverse map.
        p = static_cast<std::uint8_t>(p ^ Times2(p));
    }
    Tables t;
    for (int x = 0; x < 256; ++x) {
        // Inverse through logarithms: x^-1 = g^(255 - log x), where % 255 maps log 0 (x = 1) back
        // to index 0. Zero has no inverse and stays 0.
        const std::uint8_t b = x == 0 ? 0 : power[(255 - logarithm[x]) % 255];
        // The affine step of FIPS 197: the inverse XORed with its rotations by 1 to 4 and with the
        // standard's constant.
        const std::uint8_t s = static_cast<std::uint8_t>(b ^ RotateByte(b, 1) ^ RotateByte(b, 2) ^ RotateByte(b, 3) ^
                                                         RotateByte(b, 4) ^ 0x63);
        t.Sbox[x] = s;
        // Filled by inverting Sbox; because the S-box is a permutation, each slot is set exactly
        // once.
        t.InvSbox[s] = static_cast<std::uint8_t>(x);
    }
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t s = t.Sbox[x];
        // One MixColumns column for a byte in the first row: 2·S(x), S(x), S(x), 3·S(x) from top
        // to bottom.
        const std::uint32_t mixed =
            (std::uint32_t{Multiply(s, 2)} << 24) | (std::uint32_t{s} << 16) | (std::uint32_t{s} << 8) | Multiply(s, 3);
        const std::uint8_t i = t.InvSbox[x];
        // The InvMixColumns column 14, 9, 13, 11 times InvSbox(x), so one decryption lookup undoes
        // SubBytes and does the mixing in the same step.
        const std::uint32_t unmixed = (std::uint32_t{Multiply(i, 14)} << 24) | (std::uint32_t{Multiply(i, 9)} << 16) |
                                      (std::uint32_t{Multiply(i, 13)} << 8) | Multiply(i, 11);
        for (int r = 0; r < 4; ++r) {
            // Table r serves row r: the same column rotated right by 8·r bits, so each lookup's
            // result lands in the right rows.
            t.Encrypt[r][x] = RotateRight(mixed, 8 * r);
            t.Decrypt[r][x] = RotateRight(unmixed, 8 * r);
        }
    }
    return t;
}

constexpr Tables kTables = MakeTables();

// Big-endian: byte 0 becomes the word's top byte, the order that the tables and the key schedule
// use.
std::uint32_t LoadWord(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           bytes[3];
}

void StoreWord(std::uint32_t value, std::uint8_t* bytes) {
    bytes[0] = static_cast<std::uint8_t>(value >> 24);
    bytes[1] = static_cast<std::uint8_t>(value >> 16);
    bytes[2] = static_cast<std::uint8_t>(value >> 8);
    bytes[3] = static_cast<std::uint8_t>(value);
}

std::uint32_t SubWord(std::uint32_t w) {
    return (std::uint32_t{kTables.Sbox[w >> 24]} << 24) | (std::uint32_t{kTables.Sbox[(w >> 16) & 255]} << 16) |
           (std::uint32_t{kTables.Sbox[(w >> 8) & 255]} << 8) | kTables.Sbox[w & 255];
}

// InvMixColumns of one word: the decryption tables undo the S-box first, so feed them S(x).
std::uint32_t InvMixWord(std::uint32_t w) {
    // Used on round keys by AESDecryptKey. Decrypt[r][Sbox[b]] is the InvMixColumns column of byte
    // b alone, and XORing the four gives the whole word.
    return kTables.Decrypt[0][kTables.Sbox[w >> 24]] ^ kTables.Decrypt[1][kTables.Sbox[(w >> 16) & 255]] ^
           kTables.Decrypt[2][kTables.Sbox[(w >> 8) & 255]] ^ kTables.Decrypt[3][kTables.Sbox[w & 255]];
}

// Takes a length in bytes or in bits: 16 and 128 both give 16 bytes, and any other value gives 0.
int KeyBytes(int keyLength) {
    switch (keyLength) {
        case 16:
        case 128: return 16;
        case 24:
        case 192: return 24;
        case 32:
        case 256: return 32;
        default: return 0;
    }
}

// Only 10, 12 or 14 rounds count as a set-up context. Any other RoundsTimes16 value gives 0, so
// the block and mode calls refuse the context.
int Rounds(const TAESContext& context) {
    switch (context.RoundsTimes16) {
        case 160: return 10;
        case 192: return 12;
        case 224: return 14;
        default: return 0;
    }
}

// FIPS 197 key expansion; gives the number of rounds, 0 for a refused length.
int ExpandKey(const std::uint8_t* key, int keyLength, std::array<std::uint32_t, 60>& words) {
    // Example: a 16-byte key gives 4 key words, 10 rounds and 44 words; a 32-byte key gives 8, 14
    // and 60, which fills the array exactly.
    const int keyWords = KeyBytes(keyLength) / 4;
    if (keyWords == 0) return 0;
    const int rounds = keyWords + 6;
    const int total = 4 * (rounds + 1);
    for (int i = 0; i < keyWords; ++i) words[i] = LoadWord(key + 4 * i);
    std::uint8_t roundConstant = 1;
    for (int i = keyWords; i < total; ++i) {
        std::uint32_t temp = words[i - 1];
        if (i % keyWords == 0) {
            // For every keyWords-th word: rotate left by one byte, substitute, and add the round
            // constant in the top byte. The constant doubles each time.
            temp = SubWord((temp << 8) | (temp >> 24)) ^ (std::uint32_t{roundConstant} << 24);
            roundConstant = Times2(roundConstant);
        } else if (keyWords > 6 && i % keyWords == 4) {
            // Only 256-bit keys also substitute the word halfway between, as FIPS 197 requires.
            temp = SubWord(temp);
        }
        words[i] = words[i - keyWords] ^ temp;
    }
    return rounds;
}

void SetUp(TAESContext& context, const std::array<std::uint32_t, 60>& words, int rounds) {
    context.RoundKeys = words;
    // Stores the rounds times 16 (160, 192 or 224), which Rounds maps back; at most 224, so it
    // fits in one byte.
    context.RoundsTimes16 = static_cast<std::uint8_t>(16 * rounds);
    // Position starts at 0, so the streaming modes begin at the start of a block.
    context.Reserved = context.Position = context.Reserved2 = 0;
}

// Bytes from the address up to the next multiple of n (0 when it is one already); n > 0.
std::size_t AlignmentOffset(const void* address, std::size_t n) {
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(address);
    // Example: address 13 with n 4 gives (4 - 1) % 4 = 3; address 12 gives 4 % 4 = 0.
    return static_cast<std::size_t>((n - value % n) % n);
}

bool WordAligned(const void* address) {
    return AlignmentOffset(address, sizeof(std::uint32_t)) == 0;
}

// Four word XORs when both buffers sit on word boundaries, sixteen byte XORs otherwise; the
// result is the same.
void XorBlock(std::uint8_t* target, const std::uint8_t* source) {
    // memcpy reads and writes the words without breaking aliasing rules; the alignment check only
    // chooses the faster path.
    if (WordAligned(target) && WordAligned(source)) {
        for (std::size_t i = 0; i < AESBlockSize; i += sizeof(std::uint32_t)) {
            std::uint32_t a, b;
            std::memcpy(&a, target + i, sizeof a);
            std::memcpy(&b, source + i, sizeof b);
            a ^= b;
            std::memcpy(target + i, &a, sizeof a);
        }
        return;
    }
    for (std::size_t i = 0; i < AESBlockSize; ++i) target[i] ^= source[i];
}

bool WholeBlocks(std::size_t length) {
    return length % AESBlockSize == 0;
}

// Runs a byte-wise streaming mode; step(position, in, out) handles one byte at the context's
// position inside the current block.
template <typename Step>
void RunStreamMode(const std::uint8_t* in, std::uint8_t* out, std::size_t length, TAESContext& context, Step&& step) {
    for (std::size_t i = 0; i < length; ++i) {
        // Position stays in the context between calls, so 10 bytes followed by 6 bytes give the
        // same output as 16 at once. step sees the position before it advances.
        step(context.Position, in[i], out[i]);
        context.Position = static_cast<std::uint8_t>((context.Position + 1) % AESBlockSize);
    }
}

std::string FirstBlockOf(std::string_view iv) {
    // An IV shorter than a block is filled out with zero bytes; a longer one is cut to its first
    // block.
    std::string block(AESBlockSize, '\0');
    std::memcpy(block.data(), iv.data(), std::min(iv.size(), AESBlockSize));
    return block;
}

const std::uint8_t* Bytes(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}
std::uint8_t* Bytes(std::string& text) {
    return reinterpret_cast<std::uint8_t*>(text.data());
}

#ifdef PARCH_AES_INSTRUCTIONS
// The processor's AES instructions, when it has them, do a block in a few cycles where the tables
// take a few hundred; the results are the same.
bool HasAESInstructions() {
    // Asked on the first call and kept in a static.
    static const bool present = __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
    return present;
}

__attribute__((target("aes,sse2"))) void CBCEncryptWithInstructions(const std::uint8_t* in, std::uint8_t* out,
                                                                    std::size_t length, std::uint8_t* iv,
                                                                    const TAESContext& context, int rounds) {
    // Round keys as the instructions take them: each word's bytes in the key's order.
    __m128i keys[15];
    // StoreWord writes each word big-endian, turning the schedule's words back into the byte order
    // the instructions take. There are rounds + 1 keys, at most 15.
    for (int round = 0; round <= rounds; ++round) {
        std::uint8_t bytes[AESBlockSize];
        for (int column = 0; column < 4; ++column) StoreWord(context.RoundKeys[4 * round + column], bytes + 4 * column);
        keys[round] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    }
    __m128i state = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv));
    for (std::size_t offset = 0; offset < length; offset += AESBlockSize) {
        // CBC: the previous cipher block (the IV at first) is XORed with the plain block and then
        // encrypted. Loads and stores are unaligned, so any buffer can be used, including in
        // place.
        state = _mm_xor_si128(state, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + offset)));
        state = _mm_xor_si128(state, keys[0]);
        for (int round = 1; round < rounds; ++round) state = _mm_aesenc_si128(state, keys[round]);
        state = _mm_aesenclast_si128(state, keys[rounds]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + offset), state);
    }
    // The last cipher block goes back into iv, as the table path also leaves it, so a later call
    // continues the chain.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(iv), state);
}
#endif

template <typename SetKey, typename RunBlocks>
std::string CBCOfString(std::string_view key, std::string_view iv, std::string_view data, bool* damaged, SetKey setKey,
                        RunBlocks runBlocks) {
    // Only whole blocks are processed: 37 bytes give 32, and the 5 left over are dropped and
    // reported as damage.
    const std::size_t whole = data.size() - data.size() % AESBlockSize;
    TAESContext context;
    // The key's own length in bytes: a string of 128, 192 or 256 bytes is no key (taken as a
    // length in bits, its first bytes would serve as one).
    const bool keyBytes = key.size() == 16 || key.size() == 24 || key.size() == 32;
    const bool keyOk = keyBytes && setKey(Bytes(key), static_cast<int>(key.size()), context) == AESOk;
    // damaged is optional. When it is given, it is set on every call, true for a refused key or a
    // partial last block.
    if (damaged) *damaged = !keyOk || whole != data.size();
    // An empty result means a refused key or less than one whole block.
    if (!keyOk || whole == 0) return {};
    std::string block = FirstBlockOf(iv);
    std::string result(data.substr(0, whole));
    // The copy is worked on in place with its own IV block, so the caller's IV is never changed.
    runBlocks(Bytes(result), Bytes(result), whole, Bytes(block), context);
    return result;
}

}  // namespace

int AESEncryptKey(const std::uint8_t* key, int keyLength, TAESContext& context) {
    std::array<std::uint32_t, 60> words{};
    const int rounds = ExpandKey(key, keyLength, words);
    // A refused length leaves the context as it was.
    if (rounds == 0) return AESFailure;
    SetUp(context, words, rounds);
    return AESOk;
}

int AESDecryptKey(const std::uint8_t* key, int keyLength, TAESContext& context) {
    std::array<std::uint32_t, 60> words{};
    const int rounds = ExpandKey(key, keyLength, words);
    if (rounds == 0) return AESFailure;
    // Equivalent inverse cipher: round keys in reverse order, the inner ones unmixed.
    std::array<std::uint32_t, 60> inverse{};
    for (int round = 0; round <= rounds; ++round)
        for (int column = 0; column < 4; ++column) {
            const std::uint32_t w = words[4 * (rounds - round) + column];
            // The outer round keys stay as they are; the inner ones get InvMixColumns so that the
            // decryption tables can XOR them in after mixing.
            inverse[4 * round + column] = (round == 0 || round == rounds) ? w : InvMixWord(w);
        }
    SetUp(context, inverse, rounds);
    return AESOk;
}

int AESEncryptBlock(const std::uint8_t* in, std::uint8_t* out, const TAESContext& context) {
    const int rounds = Rounds(context);
    if (rounds == 0) return AESFailure;
    const std::uint32_t* key = context.RoundKeys.data();
    const auto& T = kTables.Encrypt;
    // The first AddRoundKey, then rounds - 1 table rounds, each doing SubBytes, ShiftRows,
    // MixColumns and the key addition in one step.
    std::uint32_t s0 = LoadWord(in) ^ key[0], s1 = LoadWord(in + 4) ^ key[1];
    std::uint32_t s2 = LoadWord(in + 8) ^ key[2], s3 = LoadWord(in + 12) ^ key[3];
    for (int round = 1; round < rounds; ++round) {
        key += 4;
        const std::uint32_t t0 =
            T[0][s0 >> 24] ^ T[1][(s1 >> 16) & 255] ^ T[2][(s2 >> 8) & 255] ^ T[3][s3 & 255] ^ key[0];
        const std::uint32_t t1 =
            T[0][s1 >> 24] ^ T[1][(s2 >> 16) & 255] ^ T[2][(s3 >> 8) & 255] ^ T[3][s0 & 255] ^ key[1];
        const std::uint32_t t2 =
            T[0][s2 >> 24] ^ T[1][(s3 >> 16) & 255] ^ T[2][(s0 >> 8) & 255] ^ T[3][s1 & 255] ^ key[2];
        const std::uint32_t t3 =
            T[0][s3 >> 24] ^ T[1][(s0 >> 16) & 255] ^ T[2][(s1 >> 8) & 255] ^ T[3][s2 & 255] ^ key[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    key += 4;
    const auto& S = kTables.Sbox;
    // The last round has no MixColumns: plain S-box bytes are put together by hand, then the last
    // round key is added.
    auto last = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t k) {
        return ((std::uint32_t{S[a >> 24]} << 24) | (std::uint32_t{S[(b >> 16) & 255]} << 16) |
                (std::uint32_t{S[(c >> 8) & 255]} << 8) | S[d & 255]) ^
               k;
    };
    const std::uint32_t r0 = last(s0, s1, s2, s3, key[0]), r1 = last(s1, s2, s3, s0, key[1]);
    const std::uint32_t r2 = last(s2, s3, s0, s1, key[2]), r3 = last(s3, s0, s1, s2, key[3]);
    StoreWord(r0, out);
    StoreWord(r1, out + 4);
    StoreWord(r2, out + 8);
    StoreWord(r3, out + 12);
    return AESOk;
}

int AESDecryptBlock(const std::uint8_t* in, std::uint8_t* out, const TAESContext& context) {
    const int rounds = Rounds(context);
    if (rounds == 0) return AESFailure;
    const std::uint32_t* key = context.RoundKeys.data();
    const auto& T = kTables.Decrypt;
    std::uint32_t s0 = LoadWord(in) ^ key[0], s1 = LoadWord(in + 4) ^ key[1];
    std::uint32_t s2 = LoadWord(in + 8) ^ key[2], s3 = LoadWord(in + 12) ^ key[3];
    for (int round = 1; round < rounds; ++round) {
        key += 4;
        const std::uint32_t t0 =
            T[0][s0 >> 24] ^ T[1][(s3 >> 16) & 255] ^ T[2][(s2 >> 8) & 255] ^ T[3][s1 & 255] ^ key[0];
        const std::uint32_t t1 =
            T[0][s1 >> 24] ^ T[1][(s0 >> 16) & 255] ^ T[2][(s3 >> 8) & 255] ^ T[3][s2 & 255] ^ key[1];
        const std::uint32_t t2 =
            T[0][s2 >> 24] ^ T[1][(s1 >> 16) & 255] ^ T[2][(s0 >> 8) & 255] ^ T[3][s3 & 255] ^ key[2];
        const std::uint32_t t3 =
            T[0][s3 >> 24] ^ T[1][(s2 >> 16) & 255] ^ T[2][(s1 >> 8) & 255] ^ T[3][s0 & 255] ^ key[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    key += 4;
    const auto& S = kTables.InvSbox;
    auto last = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t k) {
        return ((std::uint32_t{S[a >> 24]} << 24) | (std::uint32_t{S[(b >> 16) & 255]} << 16) |
                (std::uint32_t{S[(c >> 8) & 255]} << 8) | S[d & 255]) ^
               k;
    };
    // The final round uses the inverse S-box with the same inverse shifts, then adds the first
    // encryption key, which now comes last.
    const std::uint32_t r0 = last(s0, s3, s2, s1, key[0]), r1 = last(s1, s0, s3, s2, key[1]);
    const std::uint32_t r2 = last(s2, s1, s0, s3, key[2]), r3 = last(s3, s2, s1, s0, key[3]);
    StoreWord(r0, out);
    StoreWord(r1, out + 4);
    StoreWord(r2, out + 8);
    StoreWord(r3, out + 12);
    return AESOk;
}

int AESECBEncrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length, const TAESContext& context) {
    // A length that is not a whole number of blocks fails before any output is written; a zero
    // length succeeds and does nothing.
    if (!WholeBlocks(length)) return AESFailure;
    for (std::size_t offset = 0; offset < length; offset += AESBlockSize)
        if (AESEncryptBlock(in + offset, out + offset, context) != AESOk) return AESFailure;
    return AESOk;
}

int AESECBDecrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length, const TAESContext& context) {
    if (!WholeBlocks(length)) return AESFailure;
    for (std::size_t offset = 0; offset < length; offset += AESBlockSize)
        if (AESDecryptBlock(in + offset, out + offset, context) != AESOk) return AESFailure;
    return AESOk;
}

int AESCBCEncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t length, std::uint8_t* iv,
                        const TAESContext& context) {
    // A zero length passes these checks; nothing is written and the IV stays the same.
    if (!WholeBlocks(length) || Rounds(context) == 0) return AESFailure;
#ifdef PARCH_AES_INSTRUCTIONS
    if (HasAESInstructions()) {
        CBCEncryptWithInstructions(in, out, length, iv, context, Rounds(context));
        return AESOk;
    }
#endif
    for (std::size_t offset = 0; offset < length; offset += AESBlockSize) {
        // The iv buffer holds the running chain value: XOR the plain block in, encrypt in place,
        // copy out. in is read before out is written at the same offset, so in-place calls work.
        XorBlock(iv, in + offset);
        AESEncryptBlock(iv, iv, context);
        std::memcpy(out + offset, iv, AESBlockSize);
    }
    return AESOk;
}

int AESCBCDecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t length, std::uint8_t* iv,
                        const TAESContext& context) {
    if (!WholeBlocks(length) || Rounds(context) == 0) return AESFailure;
    std::uint8_t kept[AESBlockSize];
    for (std::size_t offset = 0; offset < length; offset += AESBlockSize) {
        // The cipher block is copied first: in place, writing out + offset overwrites it, and it
        // is still needed as the next IV.
        std::memcpy(kept, in + offset, AESBlockSize);
        AESDecryptBlock(kept, out + offset, context);
        XorBlock(out + offset, iv);
        std::memcpy(iv, kept, AESBlockSize);
    }
    return AESOk;
}

int AESCFBEncrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length, std::uint8_t* iv,
                  TAESContext& context) {
    if (Rounds(context) == 0) return AESFailure;
    RunStreamMode(in, out, length, context, [&](std::uint8_t position, std::uint8_t plain, std::uint8_t& cipher) {
        // At each block start, the feedback block in iv is encrypted into key stream. iv then
        // takes the cipher bytes, which feed the next block.
        if (position == 0) AESEncryptBlock(iv, iv, context);
        iv[position] ^= plain;
        cipher = iv[position];
    });
    return AESOk;
}

int AESCFBDecrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length, std::uint8_t* iv,
                  TAESContext& context) {
    if (Rounds(context) == 0) return AESFailure;
    RunStreamMode(in, out, length, context, [&](std::uint8_t position, std::uint8_t cipher, std::uint8_t& plain) {
        // Decryption uses the same key stream, made with the encryption cipher, so the context
        // comes from AESEncryptKey.
        if (position == 0) AESEncryptBlock(iv, iv, context);
        plain = iv[position] ^ cipher;
        // The cipher byte goes into iv, not the plain byte, to match what encryption stored.
        iv[position] = cipher;
    });
    return AESOk;
}

int AESOFBCrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length, std::uint8_t* iv, TAESContext& context) {
    if (Rounds(context) == 0) return AESFailure;
    RunStreamMode(in, out, length, context, [&](std::uint8_t position, std::uint8_t source, std::uint8_t& target) {
        // iv holds the key stream and is encrypted again at each block start, without regard to
        // the data, so the same call both encrypts and decrypts.
        if (position == 0) AESEncryptBlock(iv, iv, context);
        target = source ^ iv[position];
    });
    return AESOk;
}

int AESCTRCrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t length, std::uint8_t* counterBlock,
                TAESCounterIncrement increment, TAESContext& context) {
    // increment comes from the caller, so the caller decides the counter's width and byte order.
    if (Rounds(context) == 0 || increment == nullptr) return AESFailure;
    // The key stream of a partly used block is made again from its counter, which advances only
    // once the block is used up.
    std::uint8_t stream[AESBlockSize];
    // When resuming in the middle of a block, the stream is rebuilt from the counter block, which
    // has not advanced yet.
    if (context.Position != 0) AESEncryptBlock(counterBlock, stream, context);
    RunStreamMode(in, out, length, context, [&](std::uint8_t position, std::uint8_t source, std::uint8_t& target) {
        if (position == 0) AESEncryptBlock(counterBlock, stream, context);
        target = source ^ stream[position];
        // After the block's last byte the counter advances, so the next block's stream comes from
        // the new value.
        if (position == AESBlockSize - 1) increment(counterBlock);
    });
    return AESOk;
}

void AESModeReset(TAESContext& context) {
    // Only the position is reset; the IV and counter buffers are the caller's to reset.
    context.Position = 0;
}

int AESAlignmentTest(int blockSize) {
    // Accepts block sizes 4 to 16, and n need not be a power of two.
    if (blockSize < 4 || blockSize > static_cast<int>(AESBlockSize)) return AESFailure;
    const auto n = static_cast<std::size_t>(blockSize);
    // Every start within two blocks of a buffer: the offset found must lead to a boundary, be the
    // shortest way there, and find nothing more to skip once there.
    std::uint8_t buffer[2 * AESBlockSize + 1];
    for (std::size_t start = 0; start < 2 * n; ++start) {
        const std::uint8_t* p = buffer + start;
        const std::size_t offset = AlignmentOffset(p, n);
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(p);
        if (offset >= n || (address + offset) % n != 0 || AlignmentOffset(p + offset, n) != 0) return AESFailure;
        // For the word size it also checks that WordAligned agrees with a zero offset.
        if (n == sizeof(std::uint32_t) && WordAligned(p) != (offset == 0)) return AESFailure;
    }
    return AESOk;
}

std::string AESCBCEncrypt(std::string_view key, std::string_view iv, std::string_view data, bool* damaged) {
    return CBCOfString(key, iv, data, damaged, AESEncryptKey, AESCBCEncryptBlocks);
}

std::string AESCBCDecrypt(std::string_view key, std::string_view iv, std::string_view data, bool* damaged) {
    return CBCOfString(key, iv, data, damaged, AESDecryptKey, AESCBCDecryptBlocks);
}

std::string AESEncryptWithRandomIV(std::string_view key, std::string_view data) {
    // A key whose length KeyBytes would read as bits, such as a 128-byte string, is refused here.
    if (KeyBytes(static_cast<int>(key.size())) != static_cast<int>(key.size())) return {};
    std::string iv(AESBlockSize, '\0');
    std::size_t filled = 0;
    while (filled < iv.size()) {
        // getrandom may return fewer bytes than asked or be interrupted, so the loop retries until
        // the block is filled; any other error gives an empty result.
        const ssize_t got = getrandom(iv.data() + filled, iv.size() - filled, 0);
        if (got < 0 && errno != EINTR) return {};
        if (got > 0) filled += static_cast<std::size_t>(got);
    }
    // Padding is 1 to 16 bytes, each holding the count, and data that is already a multiple of 16
    // gets a whole block. Example: 20 bytes get 12, making 32.
    const std::size_t padding = AESBlockSize - data.size() % AESBlockSize;
    std::string padded(data);
    padded.append(padding, static_cast<char>(padding));
    // The result is the IV followed by the cipher text, the layout that AESDecryptWithIV reads.
    return iv + AESCBCEncrypt(key, iv, padded);
}

std::string AESDecryptWithIV(std::string_view key, std::string_view data, bool* damaged) {
    // The first block is the IV. A shorter input gives a shorter IV, which FirstBlockOf fills out
    // with zeros and which the next lines mark as damaged.
    const std::string_view iv = data.substr(0, AESBlockSize);
    std::string plain = AESCBCDecrypt(key, iv, data.substr(iv.size()), damaged);
    if (damaged && iv.size() < AESBlockSize) *damaged = true;
    if (plain.empty()) return plain;
    // The last byte gives the padding count: 12 on 32 bytes leaves 20. A count as large as the
    // text gives an empty result.
    const std::size_t padding = static_cast<std::uint8_t>(plain.back());
    if (padding >= plain.size()) return {};
    plain.resize(plain.size() - padding);
    return plain;
}

}  // namespace parch
