#include "capture/deflate.h"

#include <algorithm>

namespace kr {

namespace {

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
constexpr int kMaxChain = 24;

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

void put_fixed_symbol(DeflateBitWriter& w, int sym) {
    if (sym < 144)
        w.put_code(0x30 + sym, 8);
    else if (sym < 256)
        w.put_code(0x190 + (sym - 144), 9);
    else if (sym < 280)
        w.put_code(sym - 256, 7);
    else
        w.put_code(0xC0 + (sym - 280), 8);
}

uint32_t hash3(const uint8_t* p) {
    return ((uint32_t(p[0]) * 0xFFFDA7BDu) ^ (uint32_t(p[1]) * 0xFFFF79B1u) ^ (uint32_t(p[2]) * 0x00009E37u)) >> 4 &
           0x7FFF;
}

}  // namespace

void DeflateBitWriter::put_bits(uint32_t value, int n) {
    bits |= (value & ((1u << n) - 1)) << count;
    count += n;
    while (count >= 8) {
        out.push_back(uint8_t(bits));
        bits >>= 8;
        count -= 8;
    }
}

void DeflateBitWriter::put_code(uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    put_bits(reversed, length);
}

void DeflateBitWriter::flush() {
    if (count > 0) out.push_back(uint8_t(bits));
    bits = 0;
    count = 0;
}

uint32_t adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

std::vector<uint8_t> deflate_to_zlib(const std::vector<uint8_t>& data) {
    const int n = int(data.size());
    std::vector<uint8_t> out;
    out.reserve(size_t(n) / 4 + 64);
    out.push_back(0x78);
    out.push_back(0x01);
    DeflateBitWriter w{out};
    w.put_bits(1, 1);
    w.put_bits(1, 2);
    std::vector<int> head(32768, -1), prev(size_t(n), -1);
    const uint8_t* d = data.data();
    auto enter = [&](int p) {
        const uint32_t h = hash3(d + p);
        prev[size_t(p)] = head[h];
        head[h] = p;
    };
    int pos = 0;
    while (pos < n) {
        if (pos + 3 > n) {
            put_fixed_symbol(w, d[pos]);
            ++pos;
            continue;
        }
        const int limit = std::min(kMaxMatch, n - pos);
        int best = 0, best_dist = 0;
        int cand = head[hash3(d + pos)];
        for (int visited = 0; visited < kMaxChain && cand >= 0 && pos - cand <= kWindow; ++visited) {
            int len = 0;
            while (len < limit && d[cand + len] == d[pos + len]) ++len;
            if (len > best) {
                best = len;
                best_dist = pos - cand;
                if (len == limit) break;
            }
            cand = prev[size_t(cand)];
        }
        enter(pos);
        if (best < 3) {
            put_fixed_symbol(w, d[pos]);
            ++pos;
            continue;
        }
        int li = best == kMaxMatch ? 28 : int(std::upper_bound(kLengthBase, kLengthBase + 28, best) - kLengthBase) - 1;
        put_fixed_symbol(w, 257 + li);
        w.put_bits(uint32_t(best - kLengthBase[li]), kLengthExtra[li]);
        int di = int(std::upper_bound(kDistBase, kDistBase + 30, best_dist) - kDistBase) - 1;
        w.put_code(uint32_t(di), 5);
        w.put_bits(uint32_t(best_dist - kDistBase[di]), kDistExtra[di]);
        for (int p = pos + 1; p < pos + best; ++p)
            if (p + 3 <= n) enter(p);
        pos += best;
    }
    put_fixed_symbol(w, 256);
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
    do {
        const size_t len = std::min<size_t>(data.size() - pos, 65535);
        const bool last = pos + len == data.size();
        out.push_back(last ? 1 : 0);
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
