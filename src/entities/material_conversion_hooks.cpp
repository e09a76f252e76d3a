/*
 * Three independent routines act on the runtime and on the callables their caller supplies. A
 * conversion is queued for the cells, while inventories are read, renamed, merged and written back
 * on the spot. A stamp takes position and sprite from the entity's GPU slot, hands the solid
 * pixels to set_cell and kills the entity last. Stains change the per-pixel coverage first and
 * then derive the material levels from it, so the two agree afterwards.
 */
#include "entities/material_conversion_hooks.h"

#include <cmath>
#include <cstdio>

#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/material_inventory.h"
#include "lua/seed_state.h"

namespace kr {

namespace {

constexpr const char* kInventory = "MaterialInventoryComponent";
constexpr uint32_t kStampAlpha = 128;
constexpr int kStainTries = 10;

// Equal names joined into their first entry, amounts added up.
MaterialCounts merged(const MaterialCounts& counts) {
    MaterialCounts out;
    for (const MaterialCount& c : counts) add_material_count(out, c.material, c.amount);
    return out;
}

}  // namespace

void queue_material_conversion(const MaterialTable& materials, MaterialConversions& conversions, EntityRuntime& world,
                               int from, int to) {
    const int count = int(materials.size());
    // Material 0 is refused only as the source; it is accepted as the target. The upper bounds
    // matter because both indices go straight into the material table below.
    if (from <= 0 || to < 0 || from >= count || to >= count || from == to) return;
    conversions.pending.emplace_back(from, to);
    conversions.changed = true;
    const std::string& from_name = materials.materials[size_t(from)].name;
    const std::string& to_name = materials.materials[size_t(to)].name;
    for (int entity : world.entities_with_component(kInventory))
        for (int component : world.get_components(entity, kInventory, "", true)) {
            MaterialCounts counts = read_material_counts(world, component);
            bool renamed = false;
            for (MaterialCount& c : counts)
                if (c.material == from_name) {
                    c.material = to_name;
                    renamed = true;
                }
            // A rename can leave the target listed twice: "a:5;b:3" with a turned into b becomes b
            // 5 and b 3, which merge into b 8. Lists without the source are not written at all, so
            // their text stays as it was.
            if (renamed) write_material_counts(world, component, merged(counts));
        }
    std::printf("ConvertMaterialEverywhere: %s -> %s\n", from_name.c_str(), to_name.c_str());
}

void convert_entity_to_material(const EntityStampTarget& t, int entity, const std::string& material, bool kill) {
    const MaterialDef* m = t.materials.find(material);
    const EntityRecord* r = t.world.find_entity(entity);
    if (!m || !r) return;
    const int slot = r->gpu_slot;
    // -1 stands for no table, no slot or no sprite, and skips only the stamping; the kill at the
    // end still applies.
    const int sprite = t.table && slot >= 0 ? t.table->sprite_index_of(slot) : -1;
    if (sprite >= 0 && size_t(slot) < t.ents.size() && t.set_cell) {
        const SpriteInstance& inst = t.table->sprites[size_t(sprite)];
        const std::vector<uint32_t>& atlas = t.table->atlas;
        const double px = t.ents[size_t(slot)].a.x, py = t.ents[size_t(slot)].a.y;
        for (int i = 0; i < inst.stand.height; ++i)
            for (int j = 0; j < inst.stand.width; ++j) {
                // The atlas is one flat array holding the frame row by row: with width 8, row 2
                // and column 3 lie at offset + 19. The alpha is the top byte of the pixel.
                const size_t at = size_t(inst.stand.offset) + size_t(i) * size_t(inst.stand.width) + size_t(j);
                if (at >= atlas.size() || (atlas[at] >> 24) < kStampAlpha) continue;
                // Floor, not truncation, keeps the cells apart on the negative side: a position of
                // -0.5 belongs to cell -1, while truncating would put it in cell 0.
                t.set_cell(trunc_to_i32(std::floor(px - inst.offset_x + j)),
                           trunc_to_i32(std::floor(py - inst.offset_y + i)), m->index);
            }
    }
    if (kill) t.world.kill_entity(entity);
}

void add_random_stains(const StainTarget& t, int entity, int material, double amount) {
    if (!t.state_of || !t.liquid_stains || !t.rng || material <= 0 || t.liquid_stains(material) == 0) return;
    EntityStatusState& st = t.state_of(entity);
    const size_t n = st.pixel_count;
    // Without pixels the draw below would take a remainder by zero.
    if (n == 0) return;
    // The lookup creates the liquid's list on first use. The resize then gives it one value per
    // pixel, new ones at 0, so that each drawn index is valid.
    std::vector<float>& cov = st.pixel_coverage[material];
    if (cov.size() != n) cov.resize(n, 0.0f);
    size_t unstained = 0;
    for (float c : cov) unstained += c < 1 ? 1 : 0;
    bool changed = false;
    // Once every pixel carries the liquid no later stain can take one, so the draws stop there.
    for (int32_t k = trunc_to_i32(amount), stain = 0; stain < k && unstained > 0; ++stain)
        for (int attempt = 0; attempt < kStainTries; ++attempt) {
            // A draw that hits a fully stained pixel uses up one attempt. After the last one this
            // stain is dropped and the next begins, so fewer pixels than asked may be stained.
            const size_t idx = size_t(uint32_t((*t.rng)())) % n;
            if (cov[idx] >= 1) continue;
            for (auto& [other, list] : st.pixel_coverage)
                if (other != material && list.size() > idx) list[idx] = 0;
            cov[idx] = 1;
            --unstained;
            changed = true;
            break;
        }
    if (!changed) return;
    for (const auto& [index, list] : st.pixel_coverage) {
        // A level is the mean coverage over all pixels: 3 full pixels of 12 give 0.25. The other
        // liquids are summed again too, because they may have lost pixels.
        float sum = 0;
        for (float c : list) sum += c;
        st.material_levels[index] = sum / float(n);
    }
}

}  // namespace kr
