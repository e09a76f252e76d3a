/*
 * Checks the codec that packs frame pixels, first by a round trip and then with buffers whose
 * header and length disagree. Both tests get their packed bytes from one helper, which sets the
 * library up before it compresses. The refusal test damages a fresh copy of one good buffer per
 * table row and expects a negative result each time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "capture/clip_codec.h"
#include "clip_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes compressed(const Bytes& raw) {
    kr::blosc2_init();
    kr::blosc1_set_compressor("zstd");
    // The 32 spare bytes leave room for the library's header when the data does not shrink.
    // Cutting the buffer back to n makes its size equal the packed length stated in the header.
    Bytes out(raw.size() + 32);
    const int n = kr::blosc2_compress(1, 1, 4, raw.data(), int32_t(raw.size()), out.data(), int32_t(out.size()));
    EXPECT_GT(n, 0);
    out.resize(size_t(n));
    return out;
}

void put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
uint32_t get32(const Bytes& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(ClipCodec, RoundTripsAFrame) {
    const Bytes raw = clip_test::patterned(64, 32);
    const Bytes packed = compressed(raw);
    Bytes out(raw.size());
    EXPECT_EQ(kr::blosc2_decompress(packed.data(), int32_t(packed.size()), out.data(), int32_t(out.size())),
              int(raw.size()));
    EXPECT_EQ(out, raw);
}

// Each buffer is copied into storage of exactly its given size, so that a
// read past it shows under the address sanitizer.
TEST(ClipCodec, RefusesAHeaderThatDisagreesWithTheBytesGiven) {
    const Bytes raw = clip_test::patterned(64, 32);
    const Bytes good = compressed(raw);
    struct Case {
        const char* what;
        size_t given;  // bytes handed over
        size_t field;  // header field changed (4 raw size, 8 block size, 12 compressed size); 0 none
        uint32_t value;
        int32_t expected_size;
    };
    const uint32_t packed = uint32_t(good.size());
    const Case cases[] = {
        {"claims more bytes than given", good.size() - 1, 0, 0, int32_t(raw.size())},
        {"compressed size above the buffer", good.size(), 12, packed + 1000, int32_t(raw.size())},
        {"raw size other than expected", good.size(), 4, uint32_t(raw.size()) * 2, int32_t(raw.size()) * 2},
        {"expected size other than stated", good.size(), 0, 0, int32_t(raw.size()) + 4},
        {"block size 0", good.size(), 8, 0, int32_t(raw.size())},
        {"block size above the raw size", good.size(), 8, uint32_t(raw.size()) + 1, int32_t(raw.size())},
        {"shorter than a header", 15, 0, 0, int32_t(raw.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad(good.begin(), good.begin() + long(c.given));
        // Offset 0 means leave the header alone, so those rows test only a wrong length or
        // expected size. With 15 bytes given, the field at 12 is itself cut short.
        if (c.field) put32(bad, c.field, c.value);
        Bytes out(size_t(c.expected_size));
        EXPECT_LT(kr::blosc2_decompress(bad.data(), int32_t(bad.size()), out.data(), c.expected_size), 0);
    }
    // Confirms that offset 12 holds the packed length, which the row that raises it by 1000 relies
    // on.
    EXPECT_EQ(get32(good, 12), packed);
}

}  // namespace
