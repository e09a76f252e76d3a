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

    // The low `count` bits of value, least significant first.
    void put_bits(uint32_t value, int n);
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
