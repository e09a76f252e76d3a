#pragma once
// A small deflate compressor: one block of fixed Huffman codes with greedy
// LZ77 matching on hash chains, wrapped as a zlib stream.
#include <cstdint>
#include <vector>

namespace kr {

struct DeflateBitWriter {
    std::vector<uint8_t>& out;
    uint32_t bits = 0;
    int count = 0;

    // The low `n` bits of value (n at most 24), least significant first.
    void put_bits(uint32_t value, int n) {
        bits |= (value & ((1u << n) - 1)) << count;
        count += n;
        while (count >= 8) {
            out.push_back(uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    // A Huffman code, most significant bit first.
    void put_code(uint32_t code, int length);
    // Pads a partly filled last byte with zero bits.
    void flush();
};

uint32_t adler32(const std::vector<uint8_t>& data);

std::vector<uint8_t> deflate_to_zlib(const std::vector<uint8_t>& data);

// The same data in stored blocks, uncompressed.
std::vector<uint8_t> stored_zlib(const std::vector<uint8_t>& data);

}  // namespace kr
