#pragma once
// The built-in test arena: the window's first cells when the generated world
// is off, one of a few fixed material set-ups chosen by scene name.
#include <cstdint>
#include <string>
#include <vector>

namespace kr {

class MaterialTable;

constexpr int kArenaW = 1024;
constexpr int kArenaH = 576;

// The shade byte every arena cell carries.
uint32_t arena_shade(int x, int y);

// 1024 x 576 cell words, row by row: material index | shade << 16, 0 empty.
// Scenes "fire", "mudpool" and "mix"; any other name is the base frame.
// Throws "rock_static material missing" when the table lacks rock_static.
std::vector<uint32_t> build_arena(const MaterialTable& materials, const std::string& scene);

}  // namespace kr
