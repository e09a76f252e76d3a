// A dying twin's MaterialInventoryComponents with on_death_spill throw their
// contents out as material particles of the effect-particle ring.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/field_readers.h"
#include "entities/material_inventory.h"
#include "gpu/projectile_table.h"
#include "spells/twin_death.h"

namespace kr {

namespace {

constexpr float kSpillLife = 120.0f;
constexpr float kSpillGravity = 0.12f;

// The graphics colour wins; the wang colour stands in where the former is 0.
uint32_t spill_colour(const MaterialDef& m) {
    const uint32_t c = m.graphics_color != 0 ? m.graphics_color : m.wang_color;
    return (c & kFxEventColourMask) | kFxEventFlagA;
}

// The records this frame may still take.
uint32_t spill_room(TwinDeathState& st, int frame) {
    // The first request in a new frame resets the count, so all twins that die in one frame share
    // one budget. The subtraction cannot wrap, because spill_inventory caps each batch by this
    // result.
    if (st.spill_frame != frame) {
        st.spill_frame = frame;
        st.spill_in_frame = 0;
    }
    return kSpillRecordsPerFrame - st.spill_in_frame;
}

// Queues one particle near (x, y) that flies away from that point. The order of the four random
// draws (dx, dy, vy, vx) fixes the sequence, so swapping lines changes the particles that follow.
void spill_particle(const TwinDeathWorld& w, const MaterialDef& m, double x, double y, double k) {
    TwinDeathState& st = *w.state;
    const double dx = 4.0 * st.spill.unit() - 2.0;
    const double dy = 4.0 * st.spill.unit() - 2.0;
    // The floor keeps the divisions below finite when both offsets are 0.
    const double d = std::max(std::sqrt(dx * dx + dy * dy), 0.001);
    // Velocities are per frame: a coefficient of 1 gives 100 / 60, about 1.67.
    const double speed = k * 100.0 / 60.0;
    // The unit direction gets a jitter of 0.3u - 0.15 for a draw u, so u = 0.5 adds nothing and u
    // = 0 takes off 0.15.
    const double vy = (0.3 * st.spill.unit() + dy / d - 0.15) * speed;
    const double vx = (0.3 * st.spill.unit() + dx / d - 0.15) * speed;
    FxEvent r;
    r.x = float(x + dx);
    r.y = float(y + dy);
    r.vx = float(vx);
    r.vy = float(vy);
    r.life = r.life_at_birth = kSpillLife;
    r.gravity = kSpillGravity;
    r.colour = spill_colour(m);
    r.material_word = 1;
    r.material_plus_one = uint32_t(m.index + 1);
    // The counter runs on across frames, unlike the budget, so new records follow the earlier ones
    // around the ring.
    const uint32_t slot = fx_ring_slot(st.spill_counter++, kFxSpillRingFirstSlot);
    ++st.spill_in_frame;
    if (w.write_fx_state) w.write_fx_state(kFxRingOffset + uint64_t(slot) * sizeof(FxEvent), &r, sizeof r);
}

void spill_inventory(const TwinDeathWorld& w, int entity, int component, double x, double y) {
    EntityRuntime& world = *w.world;
    const MaterialCounts counts = read_material_counts(world, component);
    if (w.log)
        std::printf("frame %d: twin %d spills %.0f units%c", w.frame, entity, material_counts_total(counts), '\n');
    const ComponentRecord* c = world.find_component(component);
    const double k = c ? field_number_or(c->fields, "death_throw_particle_velocity_coeff", 1.0) : 1.0;
    for (const MaterialCount& count : counts) {
        const MaterialDef* m = w.materials ? w.materials->find(count.material) : nullptr;
        // A non-finite amount spills nothing; the room left bounds what one frame queues.
        if (!m || !std::isfinite(count.amount)) continue;
        // An amount of 2.6 throws 3 particles and a negative one throws none. The room is asked
        // for again per material, as the ones before it have used some up.
        const double n = std::min(std::round(count.amount), double(spill_room(*w.state, w.frame)));
        for (double i = 0; i < n; ++i) spill_particle(w, *m, x, y, k);
    }
    // The component ends up empty whatever was thrown, so spilling it again finds nothing. Units
    // beyond the frame's room are dropped, not kept for later.
    write_material_counts(world, component, {});
}

}  // namespace

void spill_material_inventories(const TwinDeathWorld& w, int entity, double x, double y) {
    if (!w.world || !w.state) return;
    std::vector<int> ids;
    w.world->get_components(ids, entity, "MaterialInventoryComponent", "", true);
    for (int id : ids) {
        const ComponentRecord* c = w.world->find_component(id);
        if (!c) continue;
        // The text must be exactly "1"; "true" or a missing field spills nothing.
        const auto spill = c->fields.find("on_death_spill");
        if (spill != c->fields.end() && spill->second == "1") spill_inventory(w, entity, id, x, y);
    }
}

}  // namespace kr
