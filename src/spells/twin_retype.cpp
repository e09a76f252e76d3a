/*
 * Gives a twin's projectile a new GPU type once scripts have changed state that its present type
 * cannot express. retype_projectile_twins takes the twins flagged as pending, compares their
 * signature text with the stored one, compiles a kind from the live entity, binds it to its homing
 * target, registers it and writes the type lane of the slot. Kinds are cached under keys made of
 * file, modifiers, signature hash and target code, so twins in the same state share one entry.
 */
#include "spells/twin_retype.h"

#include <cstdio>
#include <string>

#include "data/fnv_hash.h"
#include "entities/entity_runtime.h"
#include "spells/fx_tables.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"
#include "spells/twin_mirror.h"

namespace kr {

namespace {

// The kind as launched at its target: a copy bound to the target's code, kept under its own key.
const ProjectileKind& bound_to_target(const TwinServices& s, ProjectileKinds& kinds, const ProjectileKind& kind,
                                      const std::string& key, int slot, bool log) {
    // Such a kind has no target to bind, so the compiled entry is used itself and no second copy
    // is stored.
    if (!kind.homing || kind.predefined_target == 0) return kind;
    const int code = homing_target_code(s, kind.predefined_target);
    // A key K with target code -3 becomes "K@-3". An entry that already exists is reused as it is,
    // since its key holds the same code.
    const auto [it, made] = kinds.kinds.try_emplace(key + "@" + std::to_string(code), kind);
    if (made) it->second.homing_target_code = code;
    if (log)
        std::printf("frame %d: projectile slot %d homes on entity %d (gpu %d)%c", s.world->frame_number(), slot,
                    kind.predefined_target, code, '\n');
    return it->second;
}

}  // namespace

// An entity the world cannot find gives a template without components.
EntityDef live_entity_template(EntityRuntime& world, int entity, const std::string& file) {
    EntityDef def;
    def.key = file;
    def.tags = world.get_tags(entity);
    if (const EntityRecord* e = world.find_entity(entity))
        for (int id : e->components)
            if (const ComponentRecord* c = world.find_component(id); c && c->enabled)
                def.components.push_back({c->type, c->fields});
    return def;
}

int homing_target_code(const TwinServices& s, int target) {
    // Twin codes are negative, slot 0 giving -1 and slot 4 giving -5, so they cannot collide with
    // 0, 1 or the entity codes from 2 up.
    if (s.twins)
        for (const ProjectileTwin& t : s.twins->records)
            if (t.entity == target) return ~t.slot;
    if (s.world && target == s.world->player) return 1;
    const uint32_t n = s.slot_count ? *s.slot_count : 0;
    if (s.slot_entities)
        for (uint32_t k = 1; k < n && k < s.slot_entities->size(); ++k)
            if ((*s.slot_entities)[k] == target) return int(k) + 1;
    return 0;
}

void retype_projectile_twins(const TwinServices& s, ProjectileKinds& kinds, ProjectileSystem& system, bool log) {
    if (!s.world || !s.twins) return;
    EntityRuntime& world = *s.world;
    for (ProjectileTwin& twin : s.twins->records) {
        if (!twin.retype_pending) continue;
        // Cleared before the tests below, so a twin that is skipped is not tried again until
        // something flags it anew.
        twin.retype_pending = false;
        std::string signature = twin_signature(&world, twin.entity);
        if (signature == twin.signature) continue;
        twin.signature = std::move(signature);
        // The slot may hold another projectile by now; the serial in d.w tells whether it is still
        // this twin's.
        const FProj* r = s.slot(twin.slot);
        if (!r || uint32_t(r->d.w) != twin.serial || !world.find_entity(twin.entity)) continue;
        const ProjectileKind* current = system.types().kind_of_type(r->d.x);
        if (!current || current->file.empty()) continue;
        const std::string key =
            current->file + "|" + current->modifiers + "#v" + std::to_string(fnv1a64(twin.signature));
        // Copies, so the strings stay usable whatever compile does to the record that current
        // points at.
        const std::string file = current->file, modifiers = current->modifiers;
        const ProjectileKind& compiled = kinds.compile(key, live_entity_template(world, twin.entity, file), modifiers);
        // With a full type table the projectile keeps its present type.
        if (system.types().type_count() >= int(kProjectileTypes)) continue;
        const ProjectileKind& launched = bound_to_target(s, kinds, compiled, key, twin.slot, log);
        const int type = system.types().register_type(launched);
        if (type != r->d.x) {
            const int32_t lane = type;
            s.write_lane(twin.slot, fproj_lane::type, &lane);
        }
        if (log)
            std::printf("frame %d: projectile slot %d (twin %d) retyped %d -> %d by its scripts%c",
                        world.frame_number(), twin.slot, twin.entity, r->d.x, type, '\n');
    }
}

}  // namespace kr
