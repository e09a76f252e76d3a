/*
 * Packs bytes greedily into FastLZ level-1 form and puts a header before them. Unmatched bytes
 * wait as a range that is flushed before each match and at the end. A map from three-byte keys to
 * their latest recorded position supplies match candidates.
 */
#include "plzwrite/fastlz_encoder.h"

#include <algorithm>
#include <unordered_map>

namespace kr {

namespace {

// Length minus one fills the low five bits, hence runs of at most 32; zero top bits mean literals.
// An empty range writes nothing.
void put_literals(std::vector<uint8_t>& out, const std::vector<uint8_t>& in, size_t from, size_t to) {
    while (from < to) {
        const size_t run = std::min<size_t>(32, to - from);
        out.push_back(uint8_t(run - 1));
        out.insert(out.end(), in.begin() + long(from), in.begin() + long(from + run));
        from += run;
    }
}

void put_word(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> compress_fastlz1(const std::vector<uint8_t>& in) {
    constexpr size_t kMaxDistance = 8192, kMaxMatch = 264;
    std::vector<uint8_t> out;
    std::unordered_map<uint32_t, size_t> last;
    size_t pos = 0, literal_start = 0;
    // The block starts with a literal run: the first byte carries the level.
    while (pos < in.size()) {
        size_t best = 0, best_from = 0;
        // Position 0 is neither matched nor recorded, so the output opens with a literal run,
        // whose zero top bits also signal level 1.
        if (pos > 0 && pos + 3 <= in.size()) {
            const uint32_t key = uint32_t(in[pos]) | uint32_t(in[pos + 1]) << 8 | uint32_t(in[pos + 2]) << 16;
            auto it = last.find(key);
            if (it != last.end() && pos - it->second <= kMaxDistance) {
                size_t n = 0;
                while (pos + n < in.size() && n < kMaxMatch && in[it->second + n] == in[pos + n]) ++n;
                best = n;
                best_from = it->second;
            }
            last[key] = pos;
        }
        if (best < 3) {
            ++pos;
            continue;
        }
        put_literals(out, in, literal_start, pos);
        // Storing distance minus one keeps 8192 within 13 bits. A match of 5 at distance 300 gives
        // bytes 97 and 43.
        const size_t distance = pos - best_from - 1;
        if (best <= 8) {
            out.push_back(uint8_t((best - 2) << 5 | distance >> 8));
        } else {
            // Seven in the top bits announces a length byte: 9 becomes 0, 264 becomes 255.
            out.push_back(uint8_t(7 << 5 | distance >> 8));
            out.push_back(uint8_t(best - 9));
        }
        out.push_back(uint8_t(distance & 255));
        pos += best;
        literal_start = pos;
    }
    put_literals(out, in, literal_start, in.size());
    return out;
}

std::vector<uint8_t> encode_plz(int width, int height, const std::vector<uint8_t>& rgba) {
    const std::vector<uint8_t> payload = compress_fastlz1(rgba);
    std::vector<uint8_t> out;
    put_word(out, 1);
    put_word(out, uint32_t(width));
    put_word(out, uint32_t(height));
    put_word(out, 4);
    put_word(out, uint32_t(payload.size()));
    put_word(out, uint32_t(rgba.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

}  // namespace kr
