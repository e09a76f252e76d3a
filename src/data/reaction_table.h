#pragma once
// The reaction list compiled for the reaction kernels: a dense lookup by material
// pair (normal and fast regions, then the canonical map) and 5-word entries.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

class MaterialTable;
struct ReactionDef;

// Words of one entry in ReactionTable::entries.
constexpr size_t kReactionEntryWords = 5;
// A pair cell holds (start << 8) | count.
constexpr uint32_t kReactionMaxPairEntries = 255;
constexpr uint32_t kReactionMaxStart = 0xFFFFFF;
// 0xFFFF marks "no material" in the 16-bit fields.
constexpr uint32_t kReactionNoMaterial = 0xFFFF;

struct ReactionTable {
    uint32_t material_count = 0;
    std::vector<uint32_t> lookup;   // 2 * n * (n + 1) + n words
    std::vector<uint32_t> entries;  // kReactionEntryWords per entry
    std::vector<std::string> entity_files;
    int reaction_count = 0;
    int three_input_count = 0;
    int entry_count = 0;
};

// The largest blob radius of the table's entries.
uint32_t largest_blob_radius(const ReactionTable& t);

// Throws when the table cannot be encoded: more materials than a 16-bit index
// holds, or more entries than the 24-bit start field reaches.
ReactionTable build_reaction_table(const MaterialTable& table);

// The materials an input cell text names: a "[tag]" or a name (with its "#loose" variant).
std::vector<int> resolve_reaction_cells(const MaterialTable& table, std::string_view cell);

// (start << 8) | count of one pair cell; throws when start does not fit 24 bits.
uint32_t reaction_pair_cell(uint64_t start, uint32_t count);

int map_attr_int(const ReactionDef& r, std::string_view name);
bool map_attr_bool(const ReactionDef& r, std::string_view name);

// "reactions: %d expanded to %d pair entries (%d with three inputs, %zu with entities)\n"
std::string reaction_summary_line(const ReactionTable& t);

}  // namespace kr
