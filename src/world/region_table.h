#pragma once
// The region word table the terrain kernel reads (32-bit words; n areas, a
// W x H biome map, -1 is 0xFFFFFFFF):
//   0..7         header: n, A = 8 + 16n, W, H, B = A + W*H, the world seed,
//                the float bits of the seed's noise offset, 0
//   8 + 16m      16 words per area m, in key order: origin x, origin y,
//                terrain w, terrain h, density offset (field pool), material
//                offset (material pool), scene x, y, w, h, C = start of its
//                chunk list, background offset (0 without one), background
//                w, h, R = start of its rules, rule count. Border areas have
//                0 in the terrain size, plane offset and rule-count words.
//   A            W*H words, row-major: m + 1 of the non-border area owning
//                the map cell, else 0
//   B            W*H words: G + 32 * the cell's biome block, -1 without biome
//   G = B + W*H  32 words per biome block; word 18 the cave grid's field-pool
//                offset, 19 its height << 16 | width, 21 and 22 R and the
//                rule count of the biome's last non-border area
//   then, area by area: chunks_x * chunks_y chunk places at C (multiples of
//                4096 into the chunk pools; -1 for an empty chunk, one outside
//                the region window or one the full pool could not take), and
//                for non-border areas 20 float words per material rule at R.
#include <cstddef>
#include <cstdint>

namespace kr {

// Words of the region-table GPU buffer made for the first table.
uint64_t region_table_buffer_words(size_t table_words, bool with_residency);

// A table larger than its buffer would be written past the buffer's end;
// throws "region table of <n> words does not fit its buffer of <b> bytes".
void check_region_table_upload(size_t table_words, uint64_t buffer_bytes);

}  // namespace kr
