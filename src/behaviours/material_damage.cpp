/*
 * Adds up the harm or healing that creatures take from the cells they stand in and passes it on in
 * batches. An update first drops the states of dead entities, then walks the live slots; counting
 * the cells around a creature fills its per-material sums, and on the entity's turn these are
 * weighed by its effects, cleared and added to its slot record. Counting and applying run at
 * different rates, so the state must persist between ticks.
 */
#include "behaviours/material_damage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "entities/gpu_slots.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/field_readers.h"
#include "spells/split_list_trimmed.h"

namespace kr {

namespace {

constexpr int kCountEvery = 21;  // ticks between counts without contact or movement
constexpr int kApplyEvery = 15;  // ticks between applications, staggered by entity id
// Offsets from the entity's cell, both ends included: 5 columns by 17 rows, reaching further up
// than down.
constexpr int kBoxLeft = -2, kBoxRight = 2, kBoxTop = -12, kBoxBottom = 4;

bool is_dropped_entity(EntityRuntime& world, int entity) {
    const EntityRecord* e = world.find_entity(entity);
    return !e || !e->alive;
}

// The entity's first enabled DamageModelComponent; null when none.
const ComponentRecord* damage_model_of(EntityRuntime& world, int entity) {
    const std::vector<int> models = world.get_components(entity, "DamageModelComponent", "", false);
    return models.empty() ? nullptr : world.find_component(models.front());
}

std::string text_or(const FieldMap& fields, const char* name, const char* missing) {
    const auto it = fields.find(name);
    return it == fields.end() ? missing : it->second;
}

// Builds the parallel lists of material indices, values and sums from the model's two text lists.
// They are read only here, so a later edit of those texts has no effect while the same component
// stays in place.
MaterialDamageState state_of_model(const ComponentRecord& model, const MaterialTable& materials) {
    MaterialDamageState s;
    s.component = model.id;
    const std::vector<std::string> names = split_list_trimmed(text_or(model.fields, "materials_that_damage", "acid"));
    const std::vector<std::string> values =
        split_list_trimmed(text_or(model.fields, "materials_how_much_damage", "0.1"));
    for (size_t i = 0; i < names.size(); ++i) {
        const MaterialDef* m = materials.find(names[i]);
        if (!m) continue;
        s.materials.push_back(m->index);
        // The value is looked up by the position in the name list, so skipping an unknown name
        // does not shift the values after it. A missing value counts as 0.
        s.values.push_back(i < values.size() ? std::atof(values[i].c_str()) : 0.0);
    }
    s.gathered.assign(s.materials.size(), 0.0);
    return s;
}

// Counts the damaging cells of the box around (x, y); what reaches the minimum count is gathered.
void count_cells(MaterialDamageState& s, const MaterialDamageWorld& w, const FieldMap& fields, int x, int y) {
    std::vector<double> sums(s.materials.size(), 0.0);
    std::vector<int> counts(s.materials.size(), 0);
    for (int cy = y + kBoxTop; cy <= y + kBoxBottom; ++cy)
        for (int cx = x + kBoxLeft; cx <= x + kBoxRight; ++cx) {
            const int m = w.material_at(cx, cy);
            if (m < 0) continue;
            for (size_t k = 0; k < s.materials.size(); ++k) {
                if (s.materials[k] != m) continue;
                // Noted for a single cell too, even below the minimum count, so the next tick
                // counts again.
                s.contact_frame = w.frame;
                sums[k] += s.values[k];
                ++counts[k];
                // A material listed twice counts for its first entry only.
                break;
            }
        }
    // The minimum holds for each material by itself. With 4, three cells each of two materials
    // gather nothing, while five cells of value 0.1 gather 0.5.
    const double min_count = field_number_or(fields, "material_damage_min_cell_count", 4);
    for (size_t k = 0; k < s.materials.size(); ++k)
        if (counts[k] >= min_count) s.gathered[k] += sums[k];
}

// The gathered damage after the entity's protections and weaknesses; healing only by its multiplier.
double gathered_total(MaterialDamageState& s, EntityRuntime& world, int entity, const FieldMap& fields) {
    const bool proportional = field_number_or(fields, "materials_damage_proportional_to_maxhp", 0) != 0;
    const double max_hp = field_number_or(fields, "max_hp", 0);
    const double healing = field_number_or(fields, "damage_multipliers.healing", 1);
    std::vector<std::string> effects;
    for (int id : world.game_effects_of(entity, ""))
        if (const ComponentRecord* c = world.find_component(id)) effects.push_back(text_or(c->fields, "effect", ""));
    double total = 0;
    for (double& gathered : s.gathered) {
        double v = gathered;
        // Cleared as it is read, so gathered damage is applied once, even if an effect then
        // cancels it.
        gathered = 0;
        if (v > 0) {
            if (proportional) v *= max_hp;
            // Effects multiply and can stack: one WEAKNESS with one TELEPORTITIS gives 10 * 0.8 =
            // 8 times the damage. Negative sums skip this loop, so protection does not block
            // healing.
            for (const std::string& effect : effects) {
                if (effect == "PROTECTION_ALL" || effect == "PROTECTION_DURING_TELEPORT")
                    v = 0;
                else if (effect == "WEAKNESS")
                    v *= 10;
                else if (effect == "TELEPORTITIS")
                    v *= 0.8;
            }
        } else if (v < 0) {
            v *= healing;
        }
        total += v;
    }
    return total;
}

void update_slot(MaterialDamageStates& states, const MaterialDamageWorld& w, int slot, int entity) {
    EntityRuntime& world = w.slots.world;
    const ComponentRecord* model = damage_model_of(world, entity);
    if (!model) return;
    MaterialDamageState& s = states[entity];
    // A different damage model rebuilds the state and discards what was gathered under the old
    // one.
    if (s.component != model->id) s = state_of_model(*model, w.materials);
    if (s.materials.empty()) return;

    EntityState& e = w.slots.ents[size_t(slot)];
    const int x = int(e.a.x), y = int(e.a.y);
    // Ongoing contact is counted each tick; otherwise a count waits for a new cell or for the
    // interval to pass.
    if (w.frame == s.contact_frame + 1 || w.frame - s.counted_frame >= kCountEvery || x != s.cell_x || y != s.cell_y) {
        s.counted_frame = w.frame;
        s.cell_x = x;
        s.cell_y = y;
        if (field_number_or(model->fields, "materials_damage", 1) != 0) count_cells(s, w, model->fields, x, y);
    }
    // Entity 7 has its turn on frames 8, 23 and so on. At 0.5 gathered a tick, 15 ticks of steady
    // contact come to 7.5 before effects.
    if ((entity + w.frame) % kApplyEvery != 0) return;
    const double total = gathered_total(s, world, entity, model->fields);
    if (total == 0) return;
    // The record holds thousandths, so 7.5 adds 7500. It is added, not assigned, to keep what is
    // already there, and a negative total lowers it.
    e.x.x += int32_t(std::lround(total * 1000.0));
    upload_host_ent(w.slots, slot, ent_offset::x + ent_offset::lx, 4);
    if (w.log) std::printf("frame %d: material damage %.4f to entity %d%c", w.frame, total, entity, '\n');
}

}  // namespace

void update_material_damage(MaterialDamageStates& states, const MaterialDamageWorld& w) {
    EntityRuntime& world = w.slots.world;
    std::erase_if(states, [&world](const auto& entry) { return is_dropped_entity(world, entry.first); });
    const uint32_t count = std::min<uint32_t>(w.slots.live_slots, kEntitySlots);
    for (uint32_t slot = 0; slot < count; ++slot) {
        const EntityState& e = w.slots.ents[slot];
        // The range test relies on the order of the EntityKind values from walker to body.
        if (e.st.x < int32_t(EntityKind::walker) || e.st.x > int32_t(EntityKind::body)) continue;
        if ((e.st.w & ent_flag::freed) != 0) continue;
        // Slot 0 belongs to the player, whose id comes from the world and not from the slot list.
        const int entity = slot == 0 ? world.player : w.slots.slot_entities[slot];
        if (entity != 0) update_slot(states, w, int(slot), entity);
    }
}

}  // namespace kr
