// The CPU twins of GPU projectiles: made or handed over when the kernels ask,
// ended with their projectile, and linked into arcs per shooter.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "entities/entity_runtime.h"
#include "spells/frame/gpu_event_walk.h"
#include "spells/projectile_kind.h"

namespace kr {

namespace {

// The shooter's entity of a shooter code: 1 the player, n >= 2 the entity of slot n - 1.
int shooter_entity(const EventWalk& w, int code) {
    if (code == 1) return w.s.world->player;
    // The upper bound is inclusive because the slot is one less than the code: with 8 slots in
    // use, code 8 is slot 7. Codes outside the range give 0, no shooter.
    if (code >= 2 && uint32_t(code) <= w.s.slot_count) return w.entity_of_slot(code - 1);
    return 0;
}

// Binds an entity to the GPU projectile it now plays on the CPU.
void make_twin(EventWalk& w, int twin, int slot, uint32_t serial, int shooter_code, float x, float y,
               const ProjectileKind& kind) {
    EntityRuntime& world = *w.s.world;
    const int shooter = shooter_entity(w, shooter_code);
    w.set_field_of_components(twin, "ProjectileComponent", "mWhoShot", std::to_string(shooter));
    // A slot can be reused before its event is walked, so the serial decides whether the host copy
    // still describes this projectile. If it does not, the twin keeps its spawn position and the
    // slot's flags stay untouched.
    const bool holds = w.holds_serial(slot, serial);
    if (holds) {
        const FProj& p = *w.projectile(slot);
        if (w.s.twin_ops.sync_twin_from_gpu) w.s.twin_ops.sync_twin_from_gpu(twin, p);
        if (EntityRecord* r = world.find_entity(twin)) {
            r->x = p.a.x;
            r->y = p.a.y;
        }
    }
    // The lightning starts at the event's position, not at the position just copied from the
    // projectile, which may have moved on since.
    for (int c : world.get_components(twin, "LightningComponent", "", true)) {
        world.set_component_value(c, "mExPosition.x", LVal::number(x));
        world.set_component_value(c, "mExPosition.y", LVal::number(y));
    }
    ProjectileTwin made;
    made.slot = slot;
    made.serial = serial;
    made.entity = twin;
    made.signature = w.s.twin_ops.twin_signature ? w.s.twin_ops.twin_signature(twin) : "";
    // Set only where the GPU runs scripts itself, and only on a slot that still holds this
    // projectile.
    if (w.s.gpu_lua && holds) w.set_projectile_flags(slot, fproj_flag::handed_over);
    // Collected for link_arcs, which runs after the walk. Twins without a known shooter are left
    // out and get no arc target.
    if (shooter != 0) w.state.twins_by_shooter[shooter].push_back(twin);
    if (w.s.twins) w.s.twins->append(std::move(made));
    if (w.s.give_damageable_slot) w.s.give_damageable_slot(twin, slot);
    if (w.s.logs.scripts)
        std::printf("frame %d: twin %d of projectile slot %d serial %d (%s)%c", w.s.tick, twin, slot, int(serial),
                    kind.file.c_str(), '\n');
    // records.back() is the twin appended above, so nothing may be appended to the list between
    // the two steps. The entity is looked up afresh and skipped if it is gone.
    if (EntityRecord* r = world.find_entity(twin); r && w.s.twins && w.s.twin_ops.update_effect_components)
        w.s.twin_ops.update_effect_components(w.s.twins->records.back(), *r);
}

}  // namespace

// The second record holds the serial, the type, the shooter code and, when negative, an entity
// that already exists: -57 hands over entity 57, while zero or more asks for a new one.
void on_twin_needed(EventWalk& w, const ProjectileEvent& first, const ProjectileEvent& second) {
    const int slot = event_int(first.w);
    if (slot < 0 || slot >= int(kProjectileSlots)) return;
    const uint32_t serial = uint32_t(event_int(second.x));
    const int type = event_int(second.y);
    const int shooter_code = event_int(second.z);
    const int existing = second.w < 0 ? event_int(-second.w) : 0;
    const ProjectileKind* kind = w.kind_of_type(type);
    if (w.s.logs.twins)
        std::printf("frame %d: twin event type %d %s creature %d%c", w.s.tick, type, kind ? kind->file.c_str() : "?",
                    kind ? int(kind->has_ai) : -1, '\n');
    if (!kind || !w.s.world || kind->file.empty()) return;

    // A kind with AI becomes an independent creature, not a twin. Its slot's serial is set to 0 on
    // the GPU only; the host copy keeps the old serial.
    if (kind->has_ai) {
        const int creature = w.load(kind->file, first.x, first.y);
        w.write_projectile_lane(slot, fproj_lane::serial, 0);
        if (w.s.logs.scripts)
            std::printf("frame %d: cast creature %s -> entity %d at (%.0f, %.0f)%c", w.s.tick, kind->file.c_str(),
                        creature, first.x, first.y, '\n');
        return;
    }
    int twin = 0;
    // An existing entity that has died is not replaced by a new spawn.
    if (existing > 0)
        twin = w.s.world->is_alive(existing) ? existing : 0;
    else if (w.s.twin_ops.spawn_kind_entity)
        twin = w.s.twin_ops.spawn_kind_entity(*kind, first.x, first.y);
    // The serial test keeps a newer projectile in the same slot from being killed. When a fresh
    // spawn fails, the projectile is left as it is.
    if (twin == 0) {
        // A dead twin ends its projectile too.
        if (existing > 0 && w.holds_serial(slot, serial)) w.set_projectile_flags(slot, fproj_flag::killed);
        return;
    }
    make_twin(w, twin, slot, serial, shooter_code, first.x, first.y, *kind);
}

// Slot and serial must both match, since a slot number alone may belong to a later projectile. An
// event with no matching twin is ignored.
void on_twin_ended(EventWalk& w, const ProjectileEvent& first, const ProjectileEvent& second) {
    if (!w.s.twins) return;
    const int slot = event_int(first.w);
    const uint32_t serial = uint32_t(event_int(second.x));
    auto& twins = w.s.twins->records;
    const auto it = std::find_if(twins.begin(), twins.end(),
                                 [&](const ProjectileTwin& t) { return t.slot == slot && t.serial == serial; });
    if (it == twins.end()) return;
    if (w.s.world) {
        // The end position is written before the kill, so whatever reads the record during the
        // kill finds the entity where its projectile ended.
        if (EntityRecord* r = w.s.world->find_entity(it->entity)) {
            r->x = first.x;
            r->y = first.y;
        }
        w.s.world->kill_entity(it->entity);
    }
    // Erased last, because the entity id is read through the iterator above.
    w.s.twins->erase(size_t(it - twins.begin()));
}

double velocity_heading(EntityRuntime& world, int entity) {
    const std::vector<int> velocities = world.get_components(entity, "VelocityComponent", "", true);
    if (velocities.empty()) return 0;
    const int c = velocities.back();
    // atan2 gives negative angles for the lower half turn, and these are moved up by a full turn:
    // -pi/2 becomes 3 pi/2. Sorting by heading relies on this single range.
    double heading =
        std::atan2(world.component_number_or(c, "mVelocity.y", 0), world.component_number_or(c, "mVelocity.x", 0));
    while (heading < 0) heading += 2 * std::numbers::pi;
    return heading;
}

// Has to run once all twins of the frame exist. Twins with headings 0.9, 0.1 and 0.5 are sorted to
// 0.1, 0.5, 0.9; the second then targets the first and the third the second, while the first gets
// no target.
void link_arcs(EventWalk& w) {
    if (!w.s.world) return;
    EntityRuntime& world = *w.s.world;
    for (const auto& [shooter, made] : w.state.twins_by_shooter) {
        if (made.size() < 2) continue;
        std::vector<std::pair<double, int>> order;
        for (int twin : made) order.emplace_back(velocity_heading(world, twin), twin);
        // Stable, so twins with equal headings keep the order in which they were made.
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t k = 1; k < order.size(); ++k) {
            const int twin = order[k].second, target = order[k - 1].second;
            w.set_field_of_components(twin, "ArcComponent", "mArcTarget", std::to_string(target));
            if (w.s.logs.scripts) std::printf("frame %d: arc of %d targets %d%c", w.s.tick, twin, target, '\n');
        }
    }
}

}  // namespace kr
