// FastLZ blocks of levels 1 and 2 and the .plz pictures around them. This
// program is built with AddressSanitizer, so every truncated input below also
// proves that the decoder stays inside its buffers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plzwrite/fastlz_encoder.h"
#include "world/fastlz.h"

namespace kr {
namespace {

using Bytes = std::vector<uint8_t>;

struct Vector {
    const char* name;
    Bytes block;
    std::string expect;
};

std::string abcd_run(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += "abcd"[i % 4];
    return s;
}

// Level 2: four literals, two long repeats (255-extended lengths) to pass 8192
// bytes, then a match in the long-distance form.
Bytes long_distance_block() {
    Bytes b = {0x20 | 3, 'a', 'b', 'c', 'd', 0xE0};
    for (int i = 0; i < 32; ++i) b.push_back(255);
    b.insert(b.end(), {0, 3, 0xE0, 20, 3, 0x3F, 255, 0, 5});
    return b;
}

std::vector<Vector> vectors() {
    return {
        {"literal run", {0x02, 'a', 'b', 'c'}, "abc"},
        {"two literal runs", {0x00, 'a', 0x01, 'b', 'c'}, "abc"},
        {"short overlapping match", {0x00, 'z', 0x20, 0}, "zzzz"},
        {"level 1 match with extra length byte", {0x01, 'a', 'b', 0xE0, 5, 1}, "abababababababab"},
        {"level 2 long distance", long_distance_block(), abcd_run(8202) + "bcd"},
    };
}

bool decode(const Bytes& block, std::vector<uint8_t>& out, size_t limit = 1 << 20) {
    // An exact-size heap copy, so that a read past the end is caught.
    std::vector<uint8_t> exact(block);
    return decompress_fastlz(exact.empty() ? nullptr : exact.data(), exact.size(), out, limit);
}

TEST(FastLz, VectorsDecode) {
    for (const Vector& v : vectors()) {
        std::vector<uint8_t> out;
        ASSERT_TRUE(decode(v.block, out)) << v.name;
        EXPECT_EQ(std::string(out.begin(), out.end()), v.expect) << v.name;
    }
    std::vector<uint8_t> out = {1, 2};
    EXPECT_TRUE(decompress_fastlz(nullptr, 0, out, 0));
    EXPECT_TRUE(out.empty());
}

TEST(FastLz, BadBlocksFail) {
    struct Case {
        const char* name;
        Bytes block;
        size_t limit;
    } cases[] = {
        {"distance before the start", {0x00, 'a', 0x20, 1}, 100},
        {"output overrun by a literal run", {0x02, 'a', 'b', 'c'}, 2},
        {"output overrun by a match", {0x00, 'z', 0x20, 0}, 3},
        {"level 3", {0x40, 'a'}, 100},
        {"level 7", {0xE0, 'a'}, 100},
        {"literal run past the input", {0x05, 'a'}, 100},
        {"level 2 long distance past the output", {0x20, 'a', 0x3F, 255, 0, 0}, 100},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_FALSE(decode(c.block, out, c.limit)) << c.name;
    }
}

TEST(FastLz, TruncatedPrefixesStayInBounds) {
    for (const Vector& v : vectors())
        for (size_t n = 0; n < v.block.size(); ++n) {
            std::vector<uint8_t> out;
            const Bytes prefix(v.block.begin(), v.block.begin() + long(n));
            if (decode(prefix, out)) {
                EXPECT_LE(out.size(), v.expect.size()) << v.name << " prefix " << n;
            }
        }
}

TEST(FastLz, OurEncoderRoundTrips) {
    Bytes data;
    for (int i = 0; i < 20000; ++i) data.push_back(uint8_t(i % 7 == 0 ? i * 13 : (i / 50) & 3));
    const Bytes block = compress_fastlz1(data);
    EXPECT_LT(block.size(), data.size() / 2);
    std::vector<uint8_t> out;
    ASSERT_TRUE(decode(block, out, data.size()));
    EXPECT_EQ(out, data);
}

}  // namespace
}  // namespace kr
