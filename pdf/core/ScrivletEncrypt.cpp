/*
 * Applies the RC4 stream cipher to a byte string. The key shuffles a 256-entry permutation, and a
 * keystream drawn from that permutation is XORed over a copy of the data, so one call both
 * encrypts and decrypts.
 */
#include "pdf/core/ScrivletEncrypt.h"

#include <array>
#include <cstdint>
#include <numeric>
#include <utility>

namespace parch {

std::string RC4Crypt(std::string_view key, std::string_view data) {
    std::string result(data);
    // The key schedule would divide by the key length.
    if (key.empty() || data.empty()) return result;

    std::array<std::uint8_t, 256> state;
    std::iota(state.begin(), state.end(), 0);
    std::uint8_t j = 0;
    for (std::size_t i = 0; i < state.size(); ++i) {
        j = static_cast<std::uint8_t>(j + state[i] + static_cast<std::uint8_t>(key[i % key.size()]));
        std::swap(state[i], state[j]);
    }

    // x and y start at zero on every call, so each call restarts the keystream at its first byte;
    // data split over two calls is not the same as one call on the whole.
    std::uint8_t x = 0, y = 0;
    for (char& byte : result) {
        x = static_cast<std::uint8_t>(x + 1);
        y = static_cast<std::uint8_t>(y + state[x]);
        std::swap(state[x], state[y]);
        byte =
            static_cast<char>(static_cast<std::uint8_t>(byte) ^ state[static_cast<std::uint8_t>(state[x] + state[y])]);
    }
    return result;
}

}  // namespace parch
