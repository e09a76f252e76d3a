/*
 * Carries out a creature's death from sound to removal. handle_entity_death works from a copy of
 * the slot's state, runs the death scripts, and then looks the record up again before it chooses
 * the remains. ragdoll_settings makes that choice: a conversion circle, a corpse built through
 * make_corpse from the listed images, or nothing. The entity is killed last, because its live
 * components and effects are still read for the remains.
 */
#include "bodies/entity_death.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "behaviours/bleeding.h"
#include "behaviours/slot_damage.h"
#include "bodies/physics_state.h"
#include "data/loose_path.h"
#include "data/material_table.h"
#include "data/wak.h"
#include "entities/entity_def.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

constexpr int kAttackerAge = 30;
constexpr int kConvertToCells = 1;  // cell edit mode of a conversion circle

struct RagdollSettings {
    std::string file, fx, material;
};

// The first DamageModelComponent of the definition, then the live ones and the game effects replace what
// they name.
RagdollSettings ragdoll_settings(EntityRuntime& world, const EntityDef* def, int entity) {
    // Later sources win, but an empty text leaves the earlier value standing. The file name comes
    // from the definition alone.
    RagdollSettings r;
    if (const ComponentDef* c = def ? def->first_component("DamageModelComponent") : nullptr) {
        r.file = component_def_value(*c, "ragdoll_filenames_file", "");
        r.fx = component_def_value(*c, "ragdoll_fx_forced", "");
        r.material = component_def_value(*c, "ragdoll_material", "");
    }
    for (const int c : world.get_components(entity, "DamageModelComponent", "", true)) {
        const std::string fx = world.component_text_or(c, "ragdoll_fx_forced", "");
        const std::string material = world.component_text_or(c, "ragdoll_material", "");
        if (!fx.empty()) r.fx = fx;
        if (!material.empty()) r.material = material;
    }
    for (const int c : world.game_effects_of(entity, "")) {
        const std::string material = world.component_text_or(c, "ragdoll_material", "");
        if (!material.empty()) r.material = material;
    }
    return r;
}

// Every non-empty line of the ragdoll list, split at "\n" and "\r"; none for an unreadable file.
std::vector<std::string> ragdoll_lines(const Wak* wak, const std::string& file) {
    std::vector<uint8_t> bytes;
    if (!wak || !is_data_or_mods_path(file) || !wak->read(file, bytes)) return {};
    std::vector<std::string> lines;
    std::string line;
    for (const uint8_t b : bytes) {
        if (b == '\n' || b == '\r') {
            // A "\r\n" pair ends one line and then an empty one, which is dropped. The clear below
            // is needed because a moved-from string has no specified content.
            if (!line.empty()) lines.push_back(std::move(line));
            line.clear();
        } else {
            line.push_back(char(b));
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

bool keeps_items_on_death(EntityRuntime& world, int entity) {
    for (const int c : world.get_components(entity, "ItemPickUpperComponent", "", true))
        if (world.component_text_or(c, "drop_items_on_death", "") == "0") return true;
    return false;
}

// The blood of the corpse: the creature's, or the definition's blood_spray_material.
void blood_of(const MaterialTable& materials, const EntityDef* def, const EntityState& dead, CorpseRequest& r) {
    // The slot stores the material index plus one, so 0 becomes -1 for no material.
    r.blood_material = dead.ex3.x - 1;
    r.blood_colour = dead.ex3.y;
    const ComponentDef* c = def ? def->first_component("DamageModelComponent") : nullptr;
    const std::string spray = c ? component_def_value(*c, "blood_spray_material", "") : "";
    if (spray.empty()) return;
    const MaterialDef* m = materials.find(spray);
    // A spray name that is not in the table gives -1 and colour 0; it does not fall back to the
    // creature's own blood.
    r.blood_material = m ? m->index : -1;
    r.blood_colour = m ? int32_t(m->graphics_color ? m->graphics_color : m->wang_color) : 0;
}

}  // namespace

// 0x04 gives "death_alt", but 0x05 gives "death" because bit 0x01 is among 0xb.
const char* death_sound_event(int death_word) {
    return (death_word & 0xb) == 0 && (death_word & 0x24) != 0 ? "death_alt" : "death";
}

void handle_entity_death(EntityDeath& d, int slot) {
    GpuSlots& s = d.corpses.slots;
    if (!is_ent_slot(slot)) return;
    // A copy and not a reference, so whatever the scripts do to the slot, the remains use its
    // state at death. The corpse request points at this copy, which lives until the function
    // returns.
    const EntityState dead = s.ents[size_t(slot)];
    const int entity = s.slot_entities[size_t(slot)];
    const int death_word = dead.ex3.w;
    if (d.services.play_entity_audio_event) d.services.play_entity_audio_event(entity, death_sound_event(death_word));
    EntityRuntime& world = s.world;
    EntityRecord* record = world.find_entity(entity);
    if (!record) return;

    // The order of the tests counts: take_ai_state removes the state as it answers, and without
    // one nothing is dropped.
    if (d.services.take_ai_state && d.services.take_ai_state(entity) && !keeps_items_on_death(world, entity) &&
        d.services.drop_held_item)
        d.services.drop_held_item(entity, dead.a.x, dead.a.y);
    record->x = dead.a.x;
    record->y = dead.a.y;
    MakeRigidState& launch = d.corpses.physics.make_rigid_state;
    // The flag is up just while the death scripts run. A return added before it is lowered would
    // leave it set for later users of the shared state.
    launch.random_launch = true;
    world.run_death_scripts(entity, death_word & 0xf, recent_attacker_id(s, slot, kAttackerAge));
    launch.random_launch = false;

    // The scripts may have changed the world; the record is looked up again.
    record = world.find_entity(entity);
    const EntityDef* def = record ? s.table.defs.get(record->filename) : nullptr;
    const RagdollSettings ragdoll = ragdoll_settings(world, def, entity);
    CorpseState& corpses = d.corpses.physics.corpses;
    const MaterialTable& materials = d.corpses.materials;
    const int sprite = s.table.sprite_index_of(slot);
    if (ragdoll.fx == "CONVERT_TO_MATERIAL") {
        const MaterialDef* m = materials.find(ragdoll.material);
        if (m && corpses.material_conversion_circles.size() < kConversionCirclesMax) {
            const EntVec4& b = dead.box;
            // 0.6 of half the longer side plus 0.5: a box 12 wide and 20 high gives 20 * 0.5 * 0.6
            // + 0.5 = 6.5.
            const float radius = std::max(b.w - b.z, b.y - b.x) * 0.5f * 0.6f + 0.5f;
            corpses.material_conversion_circles.push_back(
                {dead.a.x, dead.a.y + (b.z + b.w) * 0.5f, radius, 0, float(kConvertToCells), float(m->index), 1, 0});
        }
    } else if (!ragdoll.file.empty() && ragdoll.fx != "DISINTEGRATED" && ragdoll.fx != "NO_RAGDOLL_FILE" &&
               sprite >= 0) {
        CorpseRequest r;
        r.dead = &dead;
        r.slot = slot;
        r.origin_x = s.table.sprites[size_t(sprite)].offset_x;
        r.origin_y = s.table.sprites[size_t(sprite)].offset_y;
        r.images = ragdoll_lines(d.corpses.wak, ragdoll.file);
        // The cast to unsigned comes before the shift so that a set top bit is not spread:
        // 0x90000000 gives 9 and not -7.
        const int gore_class = int(uint32_t(death_word) >> 28);
        // "NORMAL" suppresses the blood that gore classes 2 and 3 would bring, while the two blood
        // effects force it for any class.
        r.blood = ragdoll.fx == "BLOOD_EXPLOSION" || ragdoll.fx == "BLOOD_SPRAY" ||
                  (ragdoll.fx != "NORMAL" && (gore_class == 2 || gore_class == 3));
        r.material = materials.find(ragdoll.material.empty() ? "meat" : ragdoll.material);
        const ComponentDef* model = def ? def->first_component("DamageModelComponent") : nullptr;
        r.absolute_blood =
            int(model ? std::atof(component_def_value(*model, "ragdoll_blood_amount_absolute", "-1").c_str()) : -1);
        // The gore state must be brought up to date before it is read on the next line.
        update_gore_state(d.gore, &world);
        r.gore = d.gore.gore;
        blood_of(materials, def, dead, r);
        r.cosmetic_blood = model && component_def_value(*model, "blood_spray_create_some_cosmetic", "") == "1";
        const std::vector<int> parts = make_corpse(d.corpses, r);
        if (d.blood_log) std::printf("corpse of slot %d: %zu parts%c", slot, parts.size(), '\n');
    }
    // Reached whatever remains were made, even none.
    world.kill_entity(entity);
}

}  // namespace kr
