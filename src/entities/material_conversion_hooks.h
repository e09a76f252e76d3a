#pragma once
// The engine-side bodies of three material requests of the scripts: a
// whole-world conversion of one material into another (queued for the cells,
// done at once in every material inventory), an entity's sprite stamped into
// the world as cells of a material, and random stains of a liquid on an
// entity's sprite pixels.
#include <cstddef>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "entities/entity_state.h"
#include "entities/status_state.h"

namespace kr {

class EntityRuntime;
class GpuEntityTable;
class MaterialTable;

// The whole-world conversions of the run, (from, to) material indices in the order asked, kept for the rest
// of the run; the engine core turns them into cell edits whenever the list changed or the view moved.
struct MaterialConversions {
    std::vector<std::pair<int, int>> pending;
    bool changed = false;
    std::optional<std::pair<int, int>> applied_at;  // the view origin of the last edits; none before the first
};

// Queues the conversion and renames the material in every material inventory of the world, then prints
// "ConvertMaterialEverywhere: <from> -> <to>". Nothing for material 0, equal materials or an index outside
// the table.
void queue_material_conversion(const MaterialTable& materials, MaterialConversions& conversions, EntityRuntime& world,
                               int from, int to);

struct EntityStampTarget {
    const MaterialTable& materials;
    EntityRuntime& world;
    const GpuEntityTable* table = nullptr;  // sprite instances and the pixel atlas; null: no sprites
    std::span<const EntityState> ents;      // the host copy of the slots, for their positions
    std::function<void(int x, int y, int material)> set_cell = {};
};

// Stamps every pixel of the entity's first sprite with alpha 128 or more into the world as a cell of the
// material (no rotation or scale), then kills the entity when asked. Nothing for an unknown material or
// entity.
void convert_entity_to_material(const EntityStampTarget& t, int entity, const std::string& material, bool kill);

struct StainTarget {
    // The entity's stain state, made empty when it has none. Empty: no status effects, no stains.
    std::function<EntityStatusState&(int entity)> state_of = {};
    // The material's liquid_stains value; 0 for a material that does not stain.
    std::function<float(int material)> liquid_stains = {};
    std::mt19937* rng = nullptr;
};

// Stains trunc(amount) random pixels with the liquid, each found in at most 10 draws, taking them from any
// other liquid; then recomputes every fraction.
void add_random_stains(const StainTarget& t, int entity, int material, double amount);

}  // namespace kr
