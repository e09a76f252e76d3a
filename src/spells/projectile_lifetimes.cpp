/*
 * Walks the projectile entities whose motion the host owns and ends those whose age, the frame
 * number minus the birth frame, has reached their lifetime. An expired one may first explode where
 * it is, and its id then goes on the deferred kill list, so the loop itself removes no entity.
 */
#include "spells/projectile_lifetimes.h"

#include <cstdio>

#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/update_fields.h"
#include "spells/projectile_twin.h"

namespace kr {

namespace {

constexpr std::string_view kExplosionPrefix = "config_explosion.";

// No GPU slot, or a body slot after the player's: the host owns its motion. Its position there.
bool host_owned(const ProjectileLifetimeWorld& w, const EntityRecord& e, double& x, double& y) {
    x = e.x;
    y = e.y;
    if (e.gpu_slot < 0) return true;
    // Slot 0 is the player's, and a slot beyond the span has no record to read.
    if (e.gpu_slot == 0 || size_t(e.gpu_slot) >= w.ents.size()) return false;
    const EntityState& record = w.ents[size_t(e.gpu_slot)];
    if (record.st.x != int32_t(EntityKind::body)) return false;
    x = record.a.x;
    y = record.a.y;
    return true;
}

// An absent field means no; text other than exactly "0" or "false" means yes, the empty text
// included.
bool explodes_at_lifetime_out(const FieldMap& fields) {
    const auto it = fields.find("on_lifetime_out_explode");
    return it != fields.end() && it->second != "0" && it->second != "false";
}

FieldMap explosion_fields(const FieldMap& fields) {
    FieldMap out;
    for (const auto& [name, value] : fields)
        if (name.starts_with(kExplosionPrefix)) out[name.substr(kExplosionPrefix.size())] = value;
    return out;
}

}  // namespace

void expire_projectiles(const ProjectileLifetimeWorld& w) {
    EntityRuntime& world = w.world;
    const int now = world.frame_number();
    for (int id : world.entities_with_component("ProjectileComponent")) {
        const EntityRecord* e = world.find_entity(id);
        if (!e || !e->alive || w.twins.find_twin_of_entity(id)) continue;
        double x = 0, y = 0;
        if (!host_owned(w, *e, x, y)) continue;
        const std::vector<int> projectiles = world.get_components(id, "ProjectileComponent", "", true);
        const ComponentRecord* c = projectiles.empty() ? nullptr : world.find_component(projectiles.front());
        if (!c) continue;
        const int lifetime = field_int_or(c->fields, "lifetime", -1);
        // A missing lifetime reads as -1 and, like 0, does not expire. Born at frame 100 with
        // lifetime 60, a projectile ends at frame 160.
        if (lifetime <= 0 || now - e->birth_frame < lifetime) continue;
        if (explodes_at_lifetime_out(c->fields)) {
            if (w.explode) w.explode(explosion_fields(c->fields), x, y, field_int_or(c->fields, "mWhoShot", 0));
            if (w.log)
                std::printf("frame %d: projectile entity %d (%s) explodes at the end of its lifetime at (%.0f, %.0f)%c",
                            now, id, e->name.c_str(), x, y, '\n');
        }
        w.deferred_kills.push_back(id);
    }
}

}  // namespace kr
