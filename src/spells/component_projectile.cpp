// One-tick exploding projectiles made from a set of config_explosion fields,
// one compiled template and single-projectile row per distinct set.
#include <string_view>

#include "entities/entity_def.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "spells/component_projectiles.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"

namespace kr {

namespace {

constexpr std::string_view kConfigExplosion = "config_explosion.";

// A template that lives one tick, never moves or touches entities, and explodes with the fields.
EntityDef explosion_template(const std::string& key, const std::map<std::string, std::string>& fields) {
    EntityDef def;
    def.key = key;
    // These base attributes are set first; the explosion fields then go in under their restored
    // prefix, so they cannot replace one of these.
    ComponentDef projectile{"ProjectileComponent",
                            {{"lifetime", "1"},
                             {"speed_min", "0"},
                             {"speed_max", "0"},
                             {"damage", "0"},
                             {"on_death_explode", "1"},
                             {"on_lifetime_out_explode", "1"},
                             {"on_collision_die", "1"},
                             {"collide_with_entities", "0"}}};
    for (const auto& [name, value] : fields) projectile.attrs[std::string(kConfigExplosion) + name] = value;
    def.components.push_back(std::move(projectile));
    // Without gravity and friction, and with both speeds 0, the projectile stays at its spawn
    // point.
    def.components.push_back({"VelocityComponent", {{"gravity_y", "0"}, {"air_friction", "0"}}});
    return def;
}

// Slot 0 is the player and -1 means no owner, which the spawn call turns into 1 and 0.
struct Owner {
    int slot = -1;
    int herd = 0;
};

// The record keeps the herd id + 1; a record without a herd gives -1.
int herd_of(std::span<const EntityState> ents, int slot) {
    // A stored 3 is herd 2. A slot outside the host copy gives 0 rather than -1; the cast also
    // turns a negative slot into a huge index that fails the test.
    return size_t(slot) < ents.size() ? ents[size_t(slot)].ex8.y - 1 : 0;
}

// The player is recognised by id and given slot 0. Anyone else needs a GPU slot of at least 1; a
// shooter that is gone or has no slot yields an ownerless explosion.
Owner owner_of(const ComponentProjectileWorld& w, int shooter) {
    if (shooter == 0 || !w.world) return {};
    if (shooter == w.world->player) return {0, herd_of(w.ents, 0)};
    const EntityRecord* e = w.world->find_entity(shooter);
    if (e && e->gpu_slot >= 1) return {e->gpu_slot, herd_of(w.ents, e->gpu_slot)};
    return {};
}


}  // namespace

void add_config_explosion_fields(const std::map<std::string, std::string>& component_fields,
                                 std::map<std::string, std::string>& out) {
    // The name must be longer than the prefix, so no empty name is stored. A field already in out
    // is overwritten.
    for (const auto& [name, value] : component_fields)
        if (name.size() > kConfigExplosion.size() && name.starts_with(kConfigExplosion))
            out[name.substr(kConfigExplosion.size())] = value;
}

std::string explosion_template_key(const std::map<std::string, std::string>& fields) {
    std::string key = "#boom";
    // The map is sorted, so equal sets give equal keys whatever their insertion order: a=1 and b=2
    // make "#boom|a=1|b=2".
    for (const auto& [name, value] : fields) key += "|" + name + "=" + value;
    return key;
}

void spawn_component_projectile(const ComponentProjectileWorld& w, const std::map<std::string, std::string>& fields,
                                double x, double y, int shooter) {
    if (!w.kinds || !w.system || !w.templates) return;
    const std::string key = explosion_template_key(fields);
    auto cached = w.templates->find(key);
    if (cached == w.templates->end()) {
        // The template must be compiled under the key before a row can be made from it. The row is
        // cached even when negative, so a failed set is not tried again.
        w.kinds->compile(key, explosion_template(key, fields), "");
        cached = w.templates->emplace(key, w.system->single_projectile_shot(*w.kinds, key)).first;
    }
    const int row = cached->second;
    if (row < 0) return;
    const Owner owner = owner_of(w, shooter);
    // The player's explosions pass 1 here, all others 2, ownerless ones included. The owner goes
    // in as slot + 1: slot 5 becomes 6.
    w.system->queue_owned_spawn(w.frame, float(x), float(y), 0, 0, row, owner.slot == 0 ? 1 : 2, owner.slot + 1,
                                owner.herd, false, 0);
}

}  // namespace kr
