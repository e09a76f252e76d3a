// A physics creature's mass: what its slot's bodies weigh, the starting mass
// kept in its PhysicsAIComponent, and its death when too much is cut away.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "behaviours/physics_creature_parts.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "entities/runtime_routines.h"
#include "physics/rigid_body_table.h"

namespace kr {

// The first live record in table order becomes the slot's body, and later ones only add their
// mass. Without the table's pointers every slot stays at -1 and 0, so no creature is run that
// tick.
SlotBodies index_slot_bodies(const RigidBodyTable& bodies) {
    SlotBodies out{std::vector<int>(kEntitySlots, -1), std::vector<double>(kEntitySlots, 0.0)};
    if (!bodies.count || !bodies.records || !bodies.words) return out;
    // Capped at kRigidBodiesMax, so a larger count can't lead the loop past that many records.
    const int count = std::min(*bodies.count, int32_t(kRigidBodiesMax));
    for (int i = 0; i < count; ++i) {
        const RigidBodyRecord& r = bodies.record(i);
        if (bodies.is_free(i) || !is_ent_slot(r.owner)) continue;
        const size_t owner = size_t(r.owner);
        if (out.first[owner] < 0) out.first[owner] = i;
        // A record whose shape lies outside the table weighs nothing but may still be the slot's
        // first body. A shape of 250 pixels at density 2 adds 250 / 100 * 2 = 5.
        if (r.shape >= 0 && r.shape < int32_t(kRigidShapesMax))
            out.mass[owner] += double(bodies.header(r.shape).pixel_count) / 100.0 * double(r.density);
    }
    return out;
}

bool weigh_physics_creature(PhysicsCreatureContext& c, PhysicsCreatureTurn& t, double mass) {
    FieldMap& f = t.pai;
    const auto kept = f.find("_kr_mass0");
    // The _kr_mass0 mark tells a mass measured here from an mStartingMass that was already among
    // the fields: without the mark, that value is overwritten by the first weighing.
    if (!f.contains("mStartingMass") || kept == f.end() || kept->second.empty()) {
        f["mStartingMass"] = std::to_string(mass);
        f["_kr_mass0"] = "1";
        if (c.ai_log) std::printf("frame %d: physics creature %d starting mass %.2f kg%c", c.tick, t.entity, mass, '\n');
    }
    const double start = field_number_or(f, "mStartingMass", 0);
    // With the default 0.3 and a starting mass of 50, a mass of 14 gives 0.28 and is a death,
    // while 20 gives 0.4 and is not. A mass of 0 is never taken as a death here.
    if (!(start > 0 && mass > 0 && field_number_or(f, "die_on_remaining_mass_percentage", 0.3) > mass / start))
        return false;
    // Its hit points and one more, as pending damage in thousandths, which the GPU takes as its death.
    const int64_t damage = truncate_to_int(std::nearbyint((double(t.e.hp.x) + 1) * 1000));
    // Added in 64 bits and then clamped, so damage already pending can't make the sum wrap around.
    // For 2.5 hit points the part added is 3500.
    const int64_t pending = int64_t(t.e.x.x) + damage;
    t.e.x.x = int32_t(std::clamp<int64_t>(pending, std::numeric_limits<int32_t>::min(),
                                          std::numeric_limits<int32_t>::max()));
    upload_host_ent(c.slots, t.slot, ent_offset::x + ent_offset::lx, sizeof(int32_t));
    if (c.ai_log)
        std::printf("frame %d: physics creature %d has %.0f %% of its mass left: dies%c", c.tick, t.entity,
                    100 * mass / start, '\n');
    return true;
}

}  // namespace kr
