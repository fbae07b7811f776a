/*
 * Computes SHA-256 digests, HMACs and PBKDF2 keys, all through one 64-byte block compression.
 * finish carries a state to the end of a message and adds the padding; sha256 starts it from the
 * initial state, HmacKey from states that have already taken in the key's pads. pbkdf2HmacSha256
 * prepares one HmacKey per call and uses it for all rounds. The arithmetic relies on uint32_t
 * additions wrapping modulo 2^32.
 */
#include "auth/sha256.h"

#include <algorithm>
#include <cstring>

namespace tavorin {
namespace {

constexpr std::size_t kBlockBytes = 64;
constexpr std::size_t kDigestBytes = 32;

using State = std::array<std::uint32_t, 8>;

constexpr State kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie between 1 and 31: with 0 the left shift would be by 32, which is undefined for a
// 32-bit value. The calls here use 2 to 25.
constexpr std::uint32_t rotateRight(std::uint32_t x, unsigned n) {
    return (x >> n) | (x << (32 - n));
}

// One compression of the 16 big-endian words `w` into `state`.
void compress(State& state, const std::uint32_t* block) {
    std::array<std::uint32_t, 64> w;
    std::copy(block, block + 16, w.begin());
    // The block supplies the first 16 words; each later one mixes four earlier ones, so the loop
    // must run upwards. w[16], for example, comes from w[0], w[1], w[9] and w[14].
    for (std::size_t i = 16; i < 64; ++i) {
        const std::uint32_t s0 =
            rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 =
            rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint32_t s1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        const std::uint32_t choice = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
        const std::uint32_t s0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + majority;
        // The order matters: each variable takes its neighbour's value before that neighbour is
        // overwritten, and e needs the old d.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The incoming state is added, not replaced. This links the blocks and keeps the rounds from
    // simply being run backwards.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// Reads exactly 64 bytes, so callers pass full blocks only. The shifts give the same words on any
// host byte order: 61 62 63 80 becomes 0x61626380.
void compressBytes(State& state, const std::uint8_t* bytes) {
    std::uint32_t words[16];
    for (std::size_t i = 0; i < 16; ++i)
        words[i] = std::uint32_t{bytes[4 * i]} << 24 | std::uint32_t{bytes[4 * i + 1]} << 16 |
                   std::uint32_t{bytes[4 * i + 2]} << 8 | std::uint32_t{bytes[4 * i + 3]};
    compress(state, words);
}

// SHA-256 over `prefixBlocks` blocks already folded into `state` and then `bytes`.
Sha256Digest finish(State state, std::uint64_t prefixBlocks, std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t left = bytes.size();
    // `state` is a copy, so the caller's state can serve again. A message that is a multiple of 64
    // bytes leaves nothing over, and the tail is then padding alone.
    while (left >= kBlockBytes) {
        compressBytes(state, data);
        data += kBlockBytes;
        left -= kBlockBytes;
    }
    // The last bytes, the bit 1, zeros and the message length in bits, big-endian.
    std::uint8_t tail[2 * kBlockBytes] = {};
    std::memcpy(tail, data, left);
    tail[left] = 0x80;
    // The padding needs nine bytes, one for 0x80 and eight for the length. With 55 bytes left, 55
    // + 9 = 64 still fits one block; with 56 it takes two.
    const std::size_t tailBytes = left + 9 <= kBlockBytes ? kBlockBytes : 2 * kBlockBytes;
    // The length must include the blocks already folded in: an HMAC's 32-byte inner digest after
    // one pad block gives (64 + 32) * 8 = 768 bits.
    const std::uint64_t bits = (prefixBlocks * kBlockBytes + bytes.size()) * 8;
    // Written from the last byte backwards: 24 bits puts 0x18 in the final byte and zeros in the
    // seven before it.
    for (std::size_t i = 0; i < 8; ++i)
        tail[tailBytes - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    for (std::size_t at = 0; at < tailBytes; at += kBlockBytes)
        compressBytes(state, tail + at);
    Sha256Digest digest;
    for (std::size_t i = 0; i < 8; ++i)
        for (std::size_t k = 0; k < 4; ++k)
            digest[4 * i + k] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * k));
    return digest;
}

// The states after the key's inner and outer pad blocks: every HMAC under one key starts there.
struct HmacKey {
    State inner = kInitialState;
    State outer = kInitialState;

    // A key over 64 bytes is replaced by its digest; a shorter one is filled up with zeros, and
    // one of exactly 64 is used as it is. Each state takes in one pad block, which is the 1 that
    // mac passes to finish.
    explicit HmacKey(std::string_view key) {
        std::uint8_t block[kBlockBytes] = {};
        if (key.size() > kBlockBytes) {
            const Sha256Digest hashed = sha256(key);
            std::memcpy(block, hashed.data(), hashed.size());
        } else {
            std::memcpy(block, key.data(), key.size());
        }
        std::uint8_t pad[kBlockBytes];
        for (std::size_t i = 0; i < kBlockBytes; ++i)
            pad[i] = block[i] ^ 0x36;
        compressBytes(inner, pad);
        for (std::size_t i = 0; i < kBlockBytes; ++i)
            pad[i] = block[i] ^ 0x5c;
        compressBytes(outer, pad);
    }

    Sha256Digest mac(std::string_view message) const {
        const Sha256Digest innerDigest = finish(inner, 1, message);
        return finish(outer, 1,
                      std::string_view(reinterpret_cast<const char*>(innerDigest.data()),
                                       innerDigest.size()));
    }

    // HMAC of a 32-byte message given as eight words, into eight words: the form the rounds of
    // PBKDF2 take, one padded block for the inner and one for the outer hash.
    void macOfDigest(const std::uint32_t* message, std::uint32_t* result) const {
        std::uint32_t block[16];
        // The message is copied before `result` is written, so both may be the same array, as in
        // the PBKDF2 rounds.
        std::copy(message, message + 8, block);
        // The padding that finish would add, as words: the bit 1, zeros, and the length of 768
        // bits in the last word.
        block[8] = 0x80000000u;
        std::fill(block + 9, block + 15, 0u);
        block[15] = (kBlockBytes + kDigestBytes) * 8;
        State state = inner;
        compress(state, block);
        // Only the first eight words change. The padding behind them also fits the outer hash,
        // whose message is one pad block and 32 bytes too.
        std::copy(state.begin(), state.end(), block);
        state = outer;
        compress(state, block);
        std::copy(state.begin(), state.end(), result);
    }
};

} // namespace

Sha256Digest sha256(std::string_view bytes) {
    return finish(kInitialState, 0, bytes);
}

Sha256Digest hmacSha256(std::string_view key, std::string_view message) {
    return HmacKey(key).mac(message);
}

std::string pbkdf2HmacSha256(std::string_view password, std::string_view salt, int iterations,
                             std::size_t length) {
    std::string derived;
    if (iterations < 1)
        return derived;
    derived.reserve(length);
    const HmacKey key(password);
    std::string first(salt);
    // Makes room behind the salt for the four-byte block number, which each pass overwrites.
    first.resize(salt.size() + 4);
    // Block numbers start at 1, and each pass yields up to 32 bytes. A length of 40 takes all of
    // block 1 and 8 bytes of block 2; a length of 0 runs no pass.
    for (std::uint32_t block = 1; derived.size() < length; ++block) {
        // U1 = PRF(P, S || INT(i)), INT big-endian; T = U1 xor U2 xor ... xor Uc.
        for (std::size_t k = 0; k < 4; ++k)
            first[salt.size() + k] = static_cast<char>(block >> (24 - 8 * k));
        const Sha256Digest u1 = key.mac(first);
        std::uint32_t u[8], t[8];
        for (std::size_t i = 0; i < 8; ++i)
            u[i] = std::uint32_t{u1[4 * i]} << 24 | std::uint32_t{u1[4 * i + 1]} << 16 |
                   std::uint32_t{u1[4 * i + 2]} << 8 | std::uint32_t{u1[4 * i + 3]};
        std::copy(u, u + 8, t);
        // Starts at 1 because U1 is already in t; with one iteration the result is U1 itself. Each
        // round takes the previous round's output, so the rounds cannot be reordered.
        for (int round = 1; round < iterations; ++round) {
            key.macOfDigest(u, u);
            for (std::size_t i = 0; i < 8; ++i)
                t[i] ^= u[i];
        }
        // Both loops test the length, so the last block can be cut off in the middle of a word.
        for (std::size_t i = 0; i < 8 && derived.size() < length; ++i)
            for (std::size_t k = 0; k < 4 && derived.size() < length; ++k)
                derived.push_back(static_cast<char>(t[i] >> (24 - 8 * k)));
    }
    return derived;
}

} // namespace tavorin
