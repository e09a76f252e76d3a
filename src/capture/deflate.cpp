/*
 * Packs bytes into a zlib stream in two ways: deflate_to_zlib codes them with back-references to
 * earlier data, and stored_zlib copies them behind block headers. Both start with the same two
 * header bytes and end with the big-endian Adler-32 of the unpacked input. The compressor hashes
 * the next three bytes, walks a chain of earlier positions with the same hash, and sends literals
 * or length and distance pairs through a DeflateBitWriter, which appends to the output vector. The
 * code tables are built on first use and then shared, while the hash chains belong to the thread
 * and have their heads reset on each call.
 */
#include "capture/deflate.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kr {

namespace {

// Entry i is the shortest match that symbol 257 + i stands for; the extra bits in kLengthExtra[i]
// add the rest. A match of 20 uses index 12 (base 19) with the value 1 in 2 extra bits.
constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                               193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kMaxMatch = 258;
constexpr int kWindow = 32768;
// Limits the candidates tried per position, which bounds the time on repetitive data; a longer
// match further down the chain is then missed.
constexpr int kMaxChain = 24;

// A code with its bits already reversed, ready for put_bits.
struct ReadyCode {
    uint16_t bits = 0;
    uint8_t length = 0;
};

// Huffman codes go out most significant bit first, but put_bits sends the least significant first,
// so codes are turned round: 0x30 in 8 bits becomes 0x0C.
uint32_t reversed(uint32_t code, int length) {
    uint32_t r = 0;
    for (int i = 0; i < length; ++i) r |= ((code >> i) & 1u) << (length - 1 - i);
    return r;
}

// The fixed codes of the 288 literal and length symbols, then the 30 distance symbols.
struct FixedCodes {
    std::array<ReadyCode, 288> symbol{};
    std::array<ReadyCode, 30> distance{};
    std::array<uint8_t, kMaxMatch + 1> length_index{};  // match length -> its index in kLengthBase
    std::array<uint8_t, kWindow + 1> distance_index{};  // distance -> its index in kDistBase

    FixedCodes() {
        for (int s = 0; s < 288; ++s) {
            const int length = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
            const int code = s < 144 ? 0x30 + s : s < 256 ? 0x190 + (s - 144) : s < 280 ? s - 256 : 0xC0 + (s - 280);
            symbol[size_t(s)] = {uint16_t(reversed(uint32_t(code), length)), uint8_t(length)};
        }
        for (int d = 0; d < 30; ++d) distance[size_t(d)] = {uint16_t(reversed(uint32_t(d), 5)), 5};
        // Length 258 has its own symbol without extra bits, so the search leaves out the last
        // entry. Length 257 still belongs to index 27, as 227 plus 30.
        for (int len = 3; len <= kMaxMatch; ++len)
            length_index[size_t(len)] = uint8_t(
                len == kMaxMatch ? 28 : int(std::upper_bound(kLengthBase, kLengthBase + 28, len) - kLengthBase) - 1);
        // upper_bound finds the first base above d, and the entry before it covers d: distance 6
        // stops at base 7 (index 5) and gets index 4, base 5.
        for (int d = 1; d <= kWindow; ++d)
            distance_index[size_t(d)] = uint8_t(int(std::upper_bound(kDistBase, kDistBase + 30, d) - kDistBase) - 1);
    }
};

const FixedCodes& fixed_codes() {
    static const FixedCodes codes;
    return codes;
}

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// Reads three bytes, so the caller must have that many left. The shift binds before the mask,
// which leaves 15 bits, an index into the 32768 heads.
uint32_t hash3(const uint8_t* p) {
    return ((uint32_t(p[0]) * 0xFFFDA7BDu) ^ (uint32_t(p[1]) * 0xFFFF79B1u) ^ (uint32_t(p[2]) * 0x00009E37u)) >> 4 &
           0x7FFF;
}

// How many bytes from a and b are equal, up to limit; b + limit lies within the data.
int match_length(const uint8_t* a, const uint8_t* b, int limit) {
    int len = 0;
    while (len + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + len, 8);
        std::memcpy(&y, b + len, 8);
        // On a little-endian machine the lowest set bit lies in the first differing byte: 16
        // trailing zeros mean that 2 more bytes match.
        if (x != y) return len + (__builtin_ctzll(x ^ y) >> 3);
        len += 8;
    }
    while (len < limit && a[len] == b[len]) ++len;
    return len;
}

}  // namespace

void DeflateBitWriter::put_code(uint32_t code, int length) { put_bits(reversed(code, length), length); }

void DeflateBitWriter::flush() {
    if (count > 0) out.push_back(uint8_t(bits));
    bits = 0;
    count = 0;
}

uint32_t adler32(const std::vector<uint8_t>& data) {
    // 5552 bytes is the longest run whose sums cannot overflow 32 bits before the modulo.
    constexpr size_t kRun = 5552;
    uint32_t a = 1, b = 0;
    for (size_t at = 0; at < data.size();) {
        const size_t end = std::min(data.size(), at + kRun);
        for (; at < end; ++at) {
            a += data[at];
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return b << 16 | a;
}

std::vector<uint8_t> deflate_to_zlib(const std::vector<uint8_t>& data) {
    const FixedCodes& codes = fixed_codes();
    const int n = int(data.size());
    std::vector<uint8_t> out;
    out.reserve(size_t(n) / 4 + 64);
    out.push_back(0x78);
    out.push_back(0x01);
    DeflateBitWriter w{out};
    // Marks the block as the last one, then gives its type, 1 for fixed Huffman codes.
    w.put_bits(1, 1);
    w.put_bits(1, 2);
    auto put_symbol = [&](int sym) { w.put_bits(codes.symbol[size_t(sym)].bits, codes.symbol[size_t(sym)].length); };
    // The chains live as long as the thread, so a writer of many pictures
    // touches their pages once. prev of a position is written when the
    // position enters its chain, before any walk reads it: it needs no filling.
    thread_local std::vector<int> head, prev;
    // Positions from an earlier call refer to other data, so every chain starts empty, with -1 as
    // its end.
    head.assign(32768, -1);
    if (prev.size() < size_t(n)) prev.resize(size_t(n));
    const uint8_t* d = data.data();
    auto enter = [&](int p, uint32_t h) {
        prev[size_t(p)] = head[h];
        head[h] = p;
    };
    int pos = 0;
    while (pos < n) {
        if (pos + 3 > n) {
            put_symbol(d[pos]);
            ++pos;
            continue;
        }
        const int limit = std::min(kMaxMatch, n - pos);
        const uint32_t h = hash3(d + pos);
        int best = 0, best_dist = 0;
        int cand = head[h];
        // Positions fall along a chain, so the walk can stop at the first candidate beyond the
        // window.
        for (int visited = 0; visited < kMaxChain && cand >= 0 && pos - cand <= kWindow; ++visited) {
            // A candidate that differs at the best length so far cannot be longer.
            if (d[cand + best] == d[pos + best]) {
                const int len = match_length(d + cand, d + pos, limit);
                if (len > best) {
                    best = len;
                    best_dist = pos - cand;
                    // Nothing can beat the limit, and stopping here keeps d[pos + best] inside the
                    // data for the next candidate.
                    if (len == limit) break;
                }
            }
            cand = prev[size_t(cand)];
        }
        // Entered after the walk, so that a position never finds itself as a candidate.
        enter(pos, h);
        if (best < 3) {
            put_symbol(d[pos]);
            ++pos;
            continue;
        }
        const int li = codes.length_index[size_t(best)];
        put_symbol(257 + li);
        w.put_bits(uint32_t(best - kLengthBase[li]), kLengthExtra[li]);
        const int di = codes.distance_index[size_t(best_dist)];
        w.put_bits(codes.distance[size_t(di)].bits, 5);
        w.put_bits(uint32_t(best_dist - kDistBase[di]), kDistExtra[di]);
        // The positions inside the match join the chains too, so later matches can start there.
        // The last two bytes of the data are left out because hash3 needs three.
        const int end = std::min(pos + best, n - 2);
        for (int p = pos + 1; p < end; ++p) enter(p, hash3(d + p));
        pos += best;
    }
    put_symbol(256);
    w.flush();
    put_be32(out, adler32(data));
    return out;
}

std::vector<uint8_t> stored_zlib(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    out.reserve(data.size() + data.size() / 65535 * 5 + 16);
    out.push_back(0x78);
    out.push_back(0x01);
    size_t pos = 0;
    // The body runs once even for empty data, because the stream needs a final block.
    do {
        const size_t len = std::min<size_t>(data.size() - pos, 65535);
        const bool last = pos + len == data.size();
        out.push_back(last ? 1 : 0);
        // The length goes low byte first, followed by its complement: 5 bytes of data give 05 00
        // FA FF.
        out.push_back(uint8_t(len));
        out.push_back(uint8_t(len >> 8));
        out.push_back(uint8_t(~len));
        out.push_back(uint8_t(~len >> 8));
        out.insert(out.end(), data.begin() + long(pos), data.begin() + long(pos + len));
        pos += len;
    } while (pos < data.size());
    put_be32(out, adler32(data));
    return out;
}

}  // namespace kr
