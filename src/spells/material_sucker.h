#pragma once
// Material suckers: the MaterialSuckerComponent step of the twins' effect
// pass pulls single cells of one kind of material from an area around the
// projectile into its MaterialInventoryComponent, and update_material_sucker
// lets a flask take liquid cells around its mouth. Main thread only.
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "gpu/edits_record.h"
#include "spells/effect_context.h"

namespace kr {

struct MaterialDef;

// A flask takes no cell once the list holds this many records.
inline constexpr size_t kFlaskEditCap = 60;

// Which materials a MaterialSuckerComponent takes.
struct SuckerSelection {
    int material_type = 0;          // 0 liquids that are not powders, 1 powders, any other value gases
    bool static_materials = false;  // the material's static flag must equal this
    std::string tag;                // without brackets; empty: any
};

bool sucker_takes(const SuckerSelection& selection, const MaterialDef& material);

// The MaterialSuckerComponent step: every such component of the entity, disabled ones included. A cell is counted
// into mAmountUsed and the inventory only when its take record was appended.
void update_material_sucker_components(EffectContext& ctx, ProjectileTwin& twin, const EntityRecord& entity);

// What a flask's sucking reaches.
struct FlaskSuckerWorld {
    EntityRuntime& world;
    const MaterialTable& materials;
    std::span<const uint32_t> material_records;  // the GPU material records as uploaded; word 1 is the flag word
    const uint32_t* cells = nullptr;             // the 1024 x 576 read-back window; null: nothing is taken
    int window_x = 0, window_y = 0;
    std::vector<EditRecord>& edits;         // the frame's cell-edit list
    std::unordered_set<uint32_t>& claimed;  // window cells (y x 1024 + x) flasks took this frame
    std::mt19937& rng;                      // the engine's shared generator
    bool debug = false;                     // KR_FLASKDBG
};

// Takes liquid cells (neither powder nor static) of the square of side 2 radius + 1 around (x, y) into the flask's
// inventory, up to its barrel_size and num_cells_sucked_per_frame.
void update_material_sucker(FlaskSuckerWorld& w, int flask, double x, double y, int radius);

}  // namespace kr
