#include "capture/gif_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads the codes of a GIF LZW stream (after the code size byte) at given widths.
class CodeReader {
public:
    explicit CodeReader(const std::vector<uint8_t>& encoded) {
        size_t at = 1;
        while (at < encoded.size() && encoded[at] != 0) {
            const size_t n = encoded[at];
            data_.insert(data_.end(), encoded.begin() + long(at + 1), encoded.begin() + long(at + 1 + n));
            at += n + 1;
        }
        terminated_ = at + 1 == encoded.size();
    }
    int read(int width) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit_) {
            if (bit_ / 8 >= data_.size()) return -1;
            code |= ((data_[bit_ / 8] >> (bit_ % 8)) & 1) << i;
        }
        return code;
    }
    size_t bytes() const { return data_.size(); }
    size_t bits_read() const { return bit_; }
    bool terminated() const { return terminated_; }

private:
    std::vector<uint8_t> data_;
    size_t bit_ = 0;
    bool terminated_ = false;
};

// The lexicographic de Bruijn sequence of order 2 over 256 symbols: no pair of
// neighbours repeats, so every index after the first misses the string table.
std::vector<uint8_t> distinct_pairs(size_t count) {
    std::vector<uint8_t> seq;
    for (int a = 0; a < 256 && seq.size() < count; ++a) {
        seq.push_back(uint8_t(a));
        for (int b = a + 1; b < 256; ++b) {
            seq.push_back(uint8_t(a));
            seq.push_back(uint8_t(b));
        }
    }
    seq.resize(count);
    return seq;
}

std::vector<uint8_t> encode(const std::vector<uint8_t>& indices) {
    std::vector<uint8_t> out;
    kr::lzw_encode(indices.data(), indices.size(), out);
    return out;
}

}  // namespace

TEST(GifLzw, EmptyInputIsClearAndEnd) {
    EXPECT_EQ(encode({}), (std::vector<uint8_t>{0x08, 0x03, 0x00, 0x03, 0x02, 0x00}));
}

TEST(GifLzw, OnePixelIsClearIndexEndAtNineBits) {
    CodeReader r(encode({0xAB}));
    EXPECT_EQ(r.read(9), 256);
    EXPECT_EQ(r.read(9), 0xAB);
    EXPECT_EQ(r.read(9), 257);
    EXPECT_EQ(r.bytes(), 4u);  // 27 bits, high bits of the last byte zero
    EXPECT_TRUE(r.terminated());
}

// Every index is its own code, so the width of each emitted code follows the
// number of table entries: 9 bits while the next free code is at most 512.
TEST(GifLzw, WidthGrowsOnlyAfterCode512IsEntered) {
    const auto seq = distinct_pairs(300);
    CodeReader r(encode(seq));
    ASSERT_EQ(r.read(9), 256);
    for (size_t i = 0; i <= 254; ++i) ASSERT_EQ(r.read(9), seq[i]) << i;  // last one with 511 entered
    for (size_t i = 255; i < seq.size(); ++i) ASSERT_EQ(r.read(10), seq[i]) << i;
    EXPECT_EQ(r.read(10), 257);
}

TEST(GifLzw, FullTableEmitsPrefixThenClearAtTwelveBits) {
    const auto seq = distinct_pairs(4200);
    CodeReader r(encode(seq));
    ASSERT_EQ(r.read(9), 256);
    size_t i = 0;
    auto width_for = [](int next_code) {
        return next_code > 2048 ? 12 : next_code > 1024 ? 11 : next_code > 512 ? 10 : 9;
    };
    // Codes 258..4095 are entered after emissions 0..3837; emission 3838 finds the table full.
    for (; i <= 3838; ++i) ASSERT_EQ(r.read(width_for(258 + int(i))), seq[i]) << i;
    EXPECT_EQ(r.read(12), 256);
    for (size_t k = 0; i < seq.size(); ++i, ++k) ASSERT_EQ(r.read(width_for(258 + int(k))), seq[i]) << i;
    EXPECT_EQ(r.read(9), 257);
    EXPECT_GE(r.bits_read() + 8, r.bytes() * 8);
    EXPECT_TRUE(r.terminated());
}

TEST(GifLzw, RepeatsShareCodes) {
    // 0 0 0 0: 0, then (0,0) -> 258 emitted for the next pair, then 0.
    CodeReader r(encode({0, 0, 0, 0}));
    EXPECT_EQ(r.read(9), 256);
    EXPECT_EQ(r.read(9), 0);
    EXPECT_EQ(r.read(9), 258);
    EXPECT_EQ(r.read(9), 0);
    EXPECT_EQ(r.read(9), 257);
}

TEST(GifLzw, SubBlocksHoldAtMost255Bytes) {
    const auto seq = distinct_pairs(3000);
    const auto out = encode(seq);
    size_t at = 1, blocks = 0;
    while (out[at] != 0) {
        if (out[at + out[at] + 1] != 0) {
            EXPECT_EQ(out[at], 255);
        }
        at += out[at] + 1;
        ++blocks;
    }
    EXPECT_GT(blocks, 1u);
    EXPECT_EQ(at + 1, out.size());
}
