/*
 * Adds the engine's own words to the material GPU data: a fixed tail after the records, and the
 * palette, colour index and temperature regions of matTables. Both functions write into vectors
 * the caller owns.
 */
#include "core/startup/material_gpu_setup.h"

#include <algorithm>
#include <stdexcept>

#include "core/startup/fire_palette.h"
#include "core/startup/material_lookup.h"
#include "data/material_gpu.h"
#include "data/material_table.h"

namespace kr {

void append_material_gpu_tail(const MaterialTable& table, std::vector<uint32_t>& records) {
    // The order of these words is fixed; the zeros keep fire at word 4 and the material count at
    // word 7.
    const uint32_t tail[kMaterialRecordTailWords] = {
        uint32_t(material_index_or_zero(table, "spark")),
        0,
        0,
        0,
        uint32_t(material_index_or_zero(table, "fire")),
        uint32_t(material_index_or_zero(table, "smoke")),
        uint32_t(material_index_or_zero(table, "steam")),
        uint32_t(table.size()),
    };
    records.insert(records.end(), tail, tail + kMaterialRecordTailWords);
}

void fill_material_mat_tables(const Wak& wak, const MaterialTable& table, const std::vector<uint32_t>& transitions,
                              std::vector<uint32_t>& mat_tables) {
    const MatTablesLayout layout{table.size()};
    // Both sizes are checked before anything is written, since the copy of the transitions at the
    // end has no bounds test. Each material brings two transition words.
    if (mat_tables.size() != layout.word_count() || transitions.size() != 2 * table.size())
        throw std::invalid_argument("matTables: sized for another material count");
    load_fire_palette(wak, mat_tables, "data/materials_gfx/colors_fire.png", 8, 6, layout.fire_palette());
    load_fire_palette(wak, mat_tables, "data/materials_gfx/colors_fire_glow.png", 8, 6, layout.fire_glow_palette());
    load_fire_palette(wak, mat_tables, "data/materials_gfx/colors_lava.bmp", 6, 6, layout.lava_palette());
    for (size_t i = 0; i < table.size(); ++i)
        mat_tables[layout.fire_color_index() + i] =
            uint32_t(std::clamp(table.materials[i].prop_int("fire_colors_index", 0), 0, 5));
    std::copy(transitions.begin(), transitions.end(), mat_tables.begin() + long(layout.temperature()));
}

}  // namespace kr
