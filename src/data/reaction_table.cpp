/*
 * Expands reactions into entries for concrete material pairs and packs them behind a dense lookup.
 * build_reaction_table resolves the input texts to index lists, appends an entry for every
 * combination, then counts, places and copies the entries by key. With n materials, one region
 * takes P = n * (n + 1) words: n * n pair cells, then n row maxima. For n = 3 the normal region is
 * words 0 to 11, the fast one 12 to 23, and the canonical map 24 to 26.
 */
#include "data/reaction_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "data/material_table.h"

namespace kr {

int map_attr_int(const ReactionDef& r, std::string_view name) {
    auto it = r.attrs.find(name);
    return it == r.attrs.end() ? 0 : std::atoi(it->second.c_str());
}

// Unlike in map_attr_int, a missing attribute counts as true, so the blob restrictions hold unless
// the data turns them off.
bool map_attr_bool(const ReactionDef& r, std::string_view name) {
    auto it = r.attrs.find(name);
    return it == r.attrs.end() ? true : std::atoi(it->second.c_str()) != 0;
}

std::vector<int> resolve_reaction_cells(const MaterialTable& table, std::string_view cell) {
    std::vector<int> out;
    if (cell.empty()) return out;
    if (cell.front() == '[') {
        // Drops the first and last characters, so "[fire]" gives fire; the size test keeps a lone
        // "[" from wrapping the length.
        std::string_view tag = cell.size() >= 2 ? cell.substr(1, cell.size() - 2) : std::string_view();
        for (const MaterialDef& m : table.materials)
            if (m.has_tag(tag)) out.push_back(m.index);
        return out;
    }
    if (const MaterialDef* m = table.find(cell)) {
        out.push_back(m->index);
        int loose = table.loose_variant_of(m->index);
        if (loose >= 0) out.push_back(loose);
    }
    return out;
}

namespace {

// The output for input material m, or -1 for none.
int resolve_output_cell(const MaterialTable& table, std::string_view cell, int m) {
    if (cell.empty()) return -1;
    const MaterialDef* found = nullptr;
    int canon = table.canonical_of(m);
    if (cell.front() == '[') {
        // The text after the bracket is a suffix for the input's canonical name: "[metal]_molten"
        // with input steel looks up steel_molten. A tag without a suffix gives no output.
        size_t close = cell.find(']');
        if (close == std::string_view::npos || close + 1 >= cell.size()) return -1;
        std::string name = table.materials[size_t(canon)].name;
        name += cell.substr(close + 1);
        found = table.find(name);
    } else {
        found = table.find(cell);
    }
    if (!found) return -1;
    // When the output is the input's own canonical material, the input index comes back unchanged,
    // so a variant is not turned into its canonical form.
    return found->index == canon ? m : found->index;
}

uint32_t material_field(int m) { return m < 0 ? kReactionNoMaterial : uint32_t(m); }

// Direction codes for the pair as written and for the swapped pair, which needs the opposite side;
// both are 0 when the attribute is absent or unknown.
struct Direction {
    uint32_t entry, mirror;
};

Direction parse_direction(const ReactionDef& r) {
    auto it = r.attrs.find("direction");
    if (it == r.attrs.end()) return {0, 0};
    const std::string& d = it->second;
    if (d == "top") return {1, 2};
    if (d == "bottom") return {2, 1};
    if (d == "left") return {3, 4};
    if (d == "right") return {4, 3};
    return {0, 0};
}

// Rounds to whole hundredths in 16 bits: 12.5 becomes 1250, and large values stop at 65535. The
// negated comparison also sends NaN to 0.
uint32_t probability_word(float p) {
    double v = std::floor(double(p) * 100.0 + 0.5);
    if (!(v > 0.0)) return 0;
    return v >= 65535.0 ? 65535u : uint32_t(v);
}

// The key is the index of the pair's cell in the lookup, region offset included.
struct PendingEntry {
    uint64_t key;
    uint32_t words[kReactionEntryWords];
};

}  // namespace

// Start 5 with count 3 packs to 5 * 256 + 3 = 1283. Callers must keep count at 255 or less, or it
// would spill into the start bits.
uint32_t reaction_pair_cell(uint64_t start, uint32_t count) {
    if (start > kReactionMaxStart)
        throw std::runtime_error("reactions: pair entry " + std::to_string(start) +
                                 " does not fit the 24-bit start field");
    return uint32_t(start) << 8 | count;
}

ReactionTable build_reaction_table(const MaterialTable& table) {
    const size_t n = table.size();
    // Material indices fill 16-bit fields in which 0xFFFF means none.
    if (n > kReactionNoMaterial)
        throw std::runtime_error("reactions: " + std::to_string(n) + " materials do not fit the 16-bit material index");
    const uint64_t P = uint64_t(n) * (n + 1);

    ReactionTable t;
    t.material_count = uint32_t(n);
    std::vector<PendingEntry> pending;

    for (const ReactionDef& r : table.reactions) {
        // The lifetime takes the top 12 bits of the flags word, hence the limit of 4095.
        uint32_t req_lifetime = uint32_t(std::clamp(map_attr_int(r, "req_lifetime"), 0, 4095));
        auto fast_it = r.attrs.find("fast_reaction");
        uint64_t region = (fast_it != r.attrs.end() && std::atoi(fast_it->second.c_str()) != 0) ? P : 0;

        std::vector<int> in1 = resolve_reaction_cells(table, r.input_cells[0]);
        std::vector<int> in2 = resolve_reaction_cells(table, r.input_cells[1]);
        std::vector<int> in3;
        const std::string& third = r.input_cells[2];
        if (third.empty()) {
            // The -1 makes the loop over third inputs run once for a two-input reaction; it is
            // packed as 0xFFFF.
            in3.push_back(-1);
        } else if (third == "air") {
            in3.push_back(0);
        } else {
            in3 = resolve_reaction_cells(table, third);
            // Keeps only materials that are their own canonical form; if none remain, the reaction
            // is skipped below.
            std::erase_if(in3, [&](int m) { return table.canonical_of(m) != m; });
        }
        // A reaction with an input that resolves to nothing gives no entries and enters neither
        // count.
        if (in1.empty() || in2.empty() || in3.empty()) continue;
        if (!third.empty()) ++t.three_input_count;

        uint32_t probability = probability_word(r.probability);
        Direction dir = parse_direction(r);
        uint32_t radius1 = uint32_t(std::clamp(map_attr_int(r, "blob_radius1"), 0, 255));
        uint32_t radius2 = uint32_t(std::clamp(map_attr_int(r, "blob_radius2"), 0, 255));
        uint32_t restrict1 = map_attr_bool(r, "blob_restrict_to_input_material1") ? 1 : 0;
        uint32_t restrict2 = map_attr_bool(r, "blob_restrict_to_input_material2") ? 1 : 0;
        uint32_t lonely = map_attr_int(r, "destroy_horizontally_lonely_pixels") != 0 ? 1 : 0;

        uint32_t entity = 0;
        auto ent_it = r.attrs.find("entity");
        if (ent_it != r.attrs.end() && !ent_it->second.empty()) {
            auto f = std::find(t.entity_files.begin(), t.entity_files.end(), ent_it->second);
            // Numbers start at 1 because 0 means no entity. The number is taken before push_back,
            // which can invalidate f; a file already listed keeps its number.
            entity = uint32_t(f - t.entity_files.begin()) + 1;
            if (f == t.entity_files.end()) t.entity_files.push_back(ent_it->second);
        }

        const uint32_t flags =
            radius1 | radius2 << 8 | restrict1 << 16 | restrict2 << 17 | lonely << 19 | req_lifetime << 20;
        // In the swapped pair the second input comes first, so the radii and the restriction bits
        // trade places.
        const uint32_t mirror_flags = radius2 | radius1 << 8 | restrict2 << 16 | restrict1 << 17 | req_lifetime << 20;
        ++t.reaction_count;

        // These outputs do not depend on the first input, so they are resolved once, outside the
        // loop over pairs.
        std::vector<uint32_t> out2_of(in2.size()), word2_of(in3.size());
        for (size_t j = 0; j < in2.size(); ++j)
            out2_of[j] = material_field(resolve_output_cell(table, r.output_cells[1], in2[j]));
        for (size_t k = 0; k < in3.size(); ++k) {
            const int c = in3[k];
            const uint32_t out3 =
                c < 0 ? kReactionNoMaterial : material_field(resolve_output_cell(table, r.output_cells[2], c));
            word2_of[k] = material_field(c) | out3 << 16;
        }
        for (int a : in1) {
            const uint32_t out1 = material_field(resolve_output_cell(table, r.output_cells[0], a));
            for (size_t j = 0; j < in2.size(); ++j) {
                const int b = in2[j];
                const uint32_t out2 = out2_of[j];
                for (uint32_t word2 : word2_of) {
                    // With n = 10, inputs 2 and 7 go under key 27 and their mirror under key 72,
                    // each plus P for a fast reaction.
                    pending.push_back({region + uint64_t(a) * n + uint64_t(b),
                                       {out1 | out2 << 16, probability | dir.entry << 16, word2, flags, entity}});
                    // For equal materials the mirror would land under the same key a second time.
                    // The top bit of the entity word marks a mirrored entry.
                    if (a != b)
                        pending.push_back({region + uint64_t(b) * n + uint64_t(a),
                                           {out2 | out1 << 16, probability | dir.mirror << 16, word2, mirror_flags,
                                            entity | 0x80000000u}});
                }
            }
        }
    }

    // Lay the entries out by ascending key, keeping the order of appending within
    // a key (a counting sort). The pair cells first count the key's entries.
    t.lookup.assign(size_t(2 * P + n), 0);
    for (size_t i = 0; i < n; ++i) t.lookup[size_t(2 * P) + i] = uint32_t(table.canonical_of(int(i)));
    // Counts stop at 255 to fit their byte; the copy loop below drops the same surplus.
    for (const PendingEntry& e : pending)
        if (t.lookup[e.key] < kReactionMaxPairEntries) ++t.lookup[e.key];
    std::vector<uint32_t> next(size_t(2 * P), 0);  // the next entry to write per key
    uint64_t placed = 0;
    // Each cell turns from a bare count into start and count. The row maxima must still be 0 here,
    // or they would be taken for counts, so they are filled only while copying.
    for (uint64_t key = 0; key < 2 * P; ++key) {
        const uint32_t count = t.lookup[key];
        if (count == 0) continue;
        t.lookup[key] = reaction_pair_cell(placed, count);
        next[key] = uint32_t(placed);
        placed += count;
    }
    t.entry_count = int(placed);
    t.entries.resize(size_t(placed) * kReactionEntryWords);
    for (const PendingEntry& e : pending) {
        const uint32_t cell = t.lookup[e.key];
        if (next[e.key] >= (cell >> 8) + (cell & 0xFF)) continue;  // past the first 255 of the pair
        std::copy(e.words, e.words + kReactionEntryWords,
                  t.entries.begin() + long(next[e.key]++) * kReactionEntryWords);
        const uint64_t region = e.key >= P ? P : 0;
        // Raises the highest probability kept for the pair's first material: with n = 3, key 7
        // lies in row 2 and updates word 9 + 2 = 11.
        uint32_t& max_cell = t.lookup[size_t(region + uint64_t(n) * n + (e.key - region) / n)];
        max_cell = std::max(max_cell, e.words[1] & 0xFFFF);
    }
    // One zero entry keeps the array from being empty, while entry_count stays 0.
    if (t.entries.empty()) t.entries.assign(kReactionEntryWords, 0);
    return t;
}

std::string reaction_summary_line(const ReactionTable& t) {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "reactions: %d expanded to %d pair entries (%d with three inputs, %zu with entities)\n",
                  t.reaction_count, t.entry_count, t.three_input_count, t.entity_files.size());
    return buf;
}

uint32_t largest_blob_radius(const ReactionTable& t) {
    uint32_t largest = 0;
    // Word 3 of each entry holds the flags, with the two radii in its low bytes.
    for (size_t e = 3; e < t.entries.size(); e += kReactionEntryWords)
        largest = std::max({largest, t.entries[e] & 0xFFu, (t.entries[e] >> 8) & 0xFFu});
    return largest;
}

}  // namespace kr
