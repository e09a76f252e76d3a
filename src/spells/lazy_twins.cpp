/*
 * Gives projectiles that live in GPU slots an entity on the CPU side when something needs to find
 * them there. A call first brings the tag sets up to date and leaves early if no type has the tag,
 * then notes which serial each slot's twin was made for and walks all slots, spawning an entity
 * for each match without a current twin. The serial decides whether a twin still belongs to its
 * slot. The separate sprite step records a sprite component added to an entity and queues the
 * entity for a re-spawn when its GPU side has no sprite to show it.
 */
#include "spells/lazy_twins.h"

#include <cstdio>
#include <sstream>

#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "entities/gpu_entity_table.h"
#include "spells/fx_tables.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"
#include "spells/twin_mirror.h"

namespace kr {

namespace {

constexpr int32_t kHandedOver = fproj_flag::handed_over;

// The tag sets of the types registered since the last call, from their entity files.
void extend_type_tags(LazyTwinState& st, EntityRuntime& world, const ProjectileTypes& types) {
    // The size of the list marks how far earlier calls got, and its index is the type number. A
    // type without a kind or file therefore still gets an empty set, or the later types would
    // shift.
    for (int t = int(st.type_tags.size()); t < types.type_count(); ++t) {
        std::set<std::string>& tags = st.type_tags.emplace_back();
        const ProjectileKind* kind = types.kind_of_type(t);
        if (!kind || kind->file.empty()) continue;
        std::istringstream items(world.definition_tags(kind->file));
        for (std::string tag; std::getline(items, tag, ',');)
            if (!tag.empty()) {
                tags.insert(tag);
                st.all_tags.insert(tag);
            }
    }
}

// Projectiles that get their twins otherwise, or not at all.
bool takes_lazy_twin(const LazyTwinState& st, const ProjectileSystem& system, int type, const std::string& tag) {
    const ProjectileTypes& types = system.types();
    const ProjectileKind* kind = type >= 0 ? types.kind_of_type(type) : nullptr;
    if (!kind || kind->file.empty() || kind->needs_cpu_twin) return false;
    if (!system.tables || type >= types.type_count()) return false;
    if (system.tables->types[type].t[11].w[1] & 1u) return false;  // twinned by the GPU's twin requests
    if (st.gpu_programs_only && kind->gpu_lua_mode == 0) return false;
    // An empty tag accepts every type; otherwise the type's own set must hold the tag.
    if (!tag.empty() && (size_t(type) >= st.type_tags.size() || !st.type_tags[size_t(type)].contains(tag)))
        return false;
    return true;
}

}  // namespace

void make_lazy_twins(LazyTwinState& st, const TwinServices& s, const ProjectileSystem& system, const std::string& tag,
                     double x, double y, double radius) {
    // The busy flag turns a nested call away, which would otherwise refill serial_by_slot while
    // the outer loop is still reading it.
    if (st.busy || !st.generated_world || !s.world || !s.twins) return;
    EntityRuntime& world = *s.world;
    extend_type_tags(st, world, system.types());
    // No registered type carries the tag, so the walk over all slots can be skipped.
    if (!tag.empty() && !st.all_tags.contains(tag)) return;
    if (!s.slot(0)) return;
    st.busy = true;
    // 0 stands for a slot without a twin; it cannot match a projectile, since records with serial
    // 0 are skipped below.
    st.serial_by_slot.assign(kProjectileSlots, 0);
    for (const ProjectileTwin& t : s.twins->records)
        if (t.slot >= 0 && uint32_t(t.slot) < kProjectileSlots) st.serial_by_slot[size_t(t.slot)] = t.serial;
    for (int k = 0; k < int(kProjectileSlots); ++k) {
        const FProj& r = *s.slot(k);
        const uint32_t serial = uint32_t(r.d.w);
        // A slot that was reused holds a new serial, so the old twin record does not count and the
        // new projectile can get its own twin.
        if (serial == 0 || serial == st.serial_by_slot[size_t(k)]) continue;
        if (radius >= 0) {
            const double dx = double(r.a.x) - x, dy = double(r.a.y) - y;
            // Compares squares to avoid the root; a projectile exactly on the radius is included.
            if (dx * dx + dy * dy > radius * radius) continue;
        }
        if (!takes_lazy_twin(st, system, r.d.x, tag)) continue;
        const ProjectileKind& kind = *system.types().kind_of_type(r.d.x);
        const int entity = spawn_kind_entity(world, kind, r.a.x, r.a.y);
        // A failed spawn leaves the slot untouched: no flag is written and no record is added, so
        // a later call can try again.
        if (entity == 0) continue;
        sync_twin_from_gpu(s, entity, r, nullptr);
        if (st.gpu_lua_on || kind.gpu_lua_mode > 0) {
            // Adds the bit to the flags just read and writes that lane alone, after the spawn has
            // succeeded.
            const int32_t flags = r.d.z | kHandedOver;
            s.write_lane(k, fproj_lane::flags, &flags);
        }
        ProjectileTwin twin;
        twin.slot = k;
        twin.serial = serial;
        twin.entity = entity;
        twin.signature = twin_signature(&world, entity);
        s.twins->append(std::move(twin));
        // Keeps the table in step with the record just added.
        st.serial_by_slot[size_t(k)] = serial;
        if (entity_switches().script_log)
            std::printf("frame %d: lazy twin %d of projectile slot %d serial %d (%s) for tag '%s'%c",
                        world.frame_number(), entity, k, int(serial), kind.file.c_str(), tag.c_str(), '\n');
    }
    st.busy = false;
}

void refresh_twin_sprite(EntityRuntime& world, const GpuEntityTable* table, std::set<int>& respawns, int entity,
                         int component) {
    EntityRecord* e = world.find_entity(entity);
    const ComponentRecord* c = world.find_component(component);
    if (!e || !c || c->type != "SpriteComponent") return;
    // The fields are copied, so the entry does not follow later changes to the component.
    e->extra_components.push_back({"SpriteComponent", c->fields});
    const bool slotted = e->gpu_slot >= 1 && e->gpu_slot < int(kEntitySlots);
    // An entity without a usable slot, or a call without a table, is queued too. The set keeps
    // repeated requests for one entity down to a single re-spawn.
    if (!slotted || !table || table->sprite_index_of(e->gpu_slot) < 0) respawns.insert(entity);
}

}  // namespace kr
