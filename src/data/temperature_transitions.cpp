/*
 * Packs a cold and a warm word for each material from its properties. A first pass fills the
 * canonical materials, and a second copies their words to the other variants.
 */
#include "data/temperature_transitions.h"

#include <algorithm>

#include "data/material_table.h"

namespace kr {

namespace {

struct Transition {
    uint32_t target;  // index + 1, 0 for none
    uint32_t word;
};

Transition transition_of(const MaterialTable& table, const MaterialDef& m, const char* target_key,
                         const char* chance_key) {
    uint32_t target = 0;
    auto it = m.props.find(target_key);
    if (it != m.props.end()) {
        const MaterialDef* t = table.find(it->second);
        // A target of index 0 counts as none. Index 7 with chance 100 gives 100 << 16 | 8.
        if (t && t->index > 0) target = uint32_t(t->index) + 1;
    }
    uint32_t chance = uint32_t(std::clamp(m.prop_int(chance_key, 100), 0, 32767));
    return {target, chance << 16 | target};
}

}  // namespace

std::vector<uint32_t> build_temperature_transitions(const MaterialTable& table) {
    const size_t n = table.size();
    std::vector<uint32_t> words(2 * n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (table.canonical_of(int(i)) != int(i)) continue;
        const MaterialDef& m = table.materials[i];
        Transition cold = transition_of(table, m, "cold_freezes_to_material", "cold_freezes_chance_rev");
        words[2 * i] = cold.word;
        if (cold.target != 0 && m.prop_int("cold_freezes_to_dont_do_reverse_reaction", 0) == 0) {
            uint32_t& warm_of_target = words[2 * (cold.target - 1) + 1];
            // Replaces only the target half and keeps the chance bits. If material 9 freezes into
            // material 4, word 2 * 4 + 1 = 9 receives 10.
            warm_of_target = (warm_of_target & 0xFFFF0000u) | uint32_t(i + 1);
        }
        words[2 * i + 1] = transition_of(table, m, "warmth_melts_to_material", "warmth_melts_chance_rev").word;
    }
    // This needs its own pass, because a canonical material may have a higher index than its
    // variant.
    for (size_t i = 0; i < n; ++i) {
        int c = table.canonical_of(int(i));
        if (c == int(i)) continue;
        words[2 * i] = words[2 * size_t(c)];
        words[2 * i + 1] = words[2 * size_t(c) + 1];
    }
    return words;
}

}  // namespace kr
