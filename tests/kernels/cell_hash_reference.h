#pragma once
// The hashes the cell kernels leave on the windows of cell_hash_scenes.h
// after whole ticks: kHashBenchTicks for kr_cells_hash, kHashTestTicks for the
// CellWorldHashes suite. A change made for speed keeps them; a change of what the
// kernels do renews them, alone, saying why.
#include <string_view>

#include "cell_hash_scenes.h"

namespace kr::test {

inline constexpr int kHashBenchTicks = 600;
inline constexpr int kHashTestTicks = 40;

struct ReferenceHashes {
    std::string_view scene;
    int ticks;
    CellHashes hashes;
};

// Taken from the kernels before any work on their speed.
inline constexpr ReferenceHashes kReferenceHashes[] = {
    {"bench", kHashTestTicks, {0x3fe5515dc2509f55, 0xec67f4fa2d35e165, 0x049ebb48cd853cdc, 0x972a250d4773988c}},
    {"mix", kHashTestTicks, {0xcb67e4ab88bca9a1, 0x62ebb96485d5a249, 0x3609dbbb865affb4, 0xe3bd4710d55b0ffc}},
    {"fire", kHashTestTicks, {0x73d758f21571f910, 0x7093e694bc3d9b68, 0xf78cf39c9c098818, 0xe538486913691b39}},
    {"still", kHashTestTicks, {0xd3530e5c98bf86f4, 0x68ffbca5fdf2e1b7, 0xce8100e44b592974, 0x76d58efc645c0772}},
    {"bench", kHashBenchTicks, {0xd3842f64a38c0335, 0xe3886490652c9fb7, 0x792cde20447836d0, 0xafe82bfec81007af}},
    {"mix", kHashBenchTicks, {0x100d7d0b4d54e847, 0xf3f5903598042237, 0x183454717bb35f08, 0xf647d7cdc9f45316}},
    {"fire", kHashBenchTicks, {0x95214c5904304c0e, 0x678081abfef162bd, 0x7b2dce5cdbb817b0, 0xbb6234aa5402585f}},
    {"still", kHashBenchTicks, {0xbb39b87e44f17cf4, 0x71e221d7a3277377, 0x1956231813c0c468, 0x905ae17e888763cd}},
};

// The reference of the scene after `ticks` ticks, or null.
inline const CellHashes* reference_hashes(std::string_view scene, int ticks) {
    for (const ReferenceHashes& r : kReferenceHashes)
        if (r.scene == scene && r.ticks == ticks) return &r.hashes;
    return nullptr;
}

}  // namespace kr::test
