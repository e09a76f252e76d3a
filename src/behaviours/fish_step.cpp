/*
 * Turns each fish's stored fields into one steering lane per tick. A snapshot of the fish and the
 * threats is taken first; then each fish is loaded into a FishTurn, which the danger, search and
 * schooling parts change in turn. Danger comes before the search because it can drop the direction
 * the search would keep, and schooling comes last because it bends the heading towards the target
 * found. The target, direction flag and fright go back to the fields, the heading only into ex15.
 */
#include "behaviours/fish_step.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "behaviours/field_writes.h"
#include "behaviours/fish_parts.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

constexpr float kSteerReach = 20;  // cells ahead along the direction the swim point lies
constexpr int kLogEvery = 30;

FishTick collect(FishContext& c) {
    GpuSlots& s = c.slots;
    EntityRuntime& world = s.world;
    FishTick tick;
    const uint32_t limit = std::min<uint32_t>(s.live_slots, kEntitySlots);
    for (int entity : world.entities_with_component("AdvancedFishAIComponent")) {
        const EntityRecord* r = world.find_entity(entity);
        if (!r || !world.is_alive(entity) || r->gpu_slot <= 0 || uint32_t(r->gpu_slot) >= limit) continue;
        const EntityState& e = s.ents[size_t(r->gpu_slot)];
        if (e.st.w & ent_flag::freed) continue;
        tick.fish.push_back({r->gpu_slot, e.a.x, e.a.y, e.a.z, e.a.w});
    }
    // Slot 0 counts as a threat by the player being alive, not by its kind; the freed flag rules
    // it out like the others.
    const bool player = world.player != 0 && world.is_alive(world.player);
    for (uint32_t i = 0; i < limit; ++i) {
        const EntityState& e = s.ents[i];
        const bool kind = i == 0 ? player
                                 : e.st.x == int32_t(EntityKind::walker) || e.st.x == int32_t(EntityKind::flyer);
        if (kind && !(e.st.w & ent_flag::freed)) tick.threats.push_back({int(i), e.ex8.y, e.a.x, e.a.y});
    }
    return tick;
}

void log_fish(const FishContext& c, const FishTurn& t) {
    const EntityState& e = t.e;
    std::printf(
        "frame %d: fish slot %d kind %d at (%.1f, %.1f) v (%.2f, %.2f) liquid %d target %d (%.0f, %.0f) scared %d "
        "dir (%.2f, %.2f) flags %d%c",
        c.tick, t.slot, e.st.x, double(t.x), double(t.y), double(e.a.z), double(e.a.w), int(t.in_liquid),
        int(t.has_dir), double(t.tx), double(t.ty), t.scared, double(t.dir_x), double(t.dir_y), e.st.w, '\n');
}

// Step 12: the swim point and mode for the kernel, and no melee of its own.
void write_steering(FishContext& c, FishTurn& t) {
    EntityState& e = t.e;
    const bool swims = t.in_liquid && t.has_dir;
    // A fish at (100, 50) heading (1, 0) gets the point (120, 50) with mode 1; one out of liquid
    // or without a direction gets its own position with mode 2.
    const EntVec4 lane = swims ? EntVec4{t.x + kSteerReach * t.dir_x, t.y + kSteerReach * t.dir_y, 1, float(steer_flag::fish)}
                               : EntVec4{t.x, t.y, 2, float(steer_flag::fish)};
    // Only a changed lane is uploaded.
    if (lane.x != e.ex15.x || lane.y != e.ex15.y || lane.z != e.ex15.z || lane.w != e.ex15.w) {
        e.ex15 = lane;
        upload_host_ent(c.slots, t.slot, ent_offset::ex15, sizeof(EntVec4));
    }
    if (e.ex.z != 0) {
        e.ex.z = 0;
        upload_host_ent(c.slots, t.slot, ent_offset::ex + 2 * sizeof(float), sizeof(float));
    }
}

void run_one(FishContext& c, const FishTick& tick, int slot) {
    GpuSlots& s = c.slots;
    EntityRuntime& world = s.world;
    const int entity = s.slot_entities[size_t(slot)];
    if (entity == 0) return;
    const std::vector<int> fish = world.get_components(entity, "AdvancedFishAIComponent", "", false);
    ComponentRecord* component = fish.empty() ? nullptr : world.find_component(fish.front());
    if (!component) return;
    EntityState& e = s.ents[size_t(slot)];
    FishTurn t{.slot = slot, .e = e, .f = component->fields, .x = e.a.x, .y = e.a.y};
    t.tx = float(field_number_or(t.f, "mTargetPos.x", t.x));
    t.ty = float(field_number_or(t.f, "mTargetPos.y", t.y));
    t.has_dir = field_number_or(t.f, "mHasTargetDirection", 0) != 0;
    t.scared = int(field_number_or(t.f, "mScared", 0));

    watch_for_danger(c, tick, t);
    // floor, not a plain cast, so that -0.5 falls in cell -1 and not in cell 0.
    t.in_liquid = is_liquid_cell(c.view, int(std::floor(t.x)), int(std::floor(t.y)));
    if (t.in_liquid) search_swim_target(c, tick, t);
    // Counted down after the search and before schooling: a fresh fright of 15 searches as scared,
    // then is stored as 14 and leaves schooling a calm of 1/15.
    if (t.scared > 0) --t.scared;
    put_field_int(t.f, "mScared", t.scared);
    put_field_flag(t.f, "mHasTargetDirection", t.has_dir);
    put_field_float(t.f, "mTargetPos.x", t.tx);
    put_field_float(t.f, "mTargetPos.y", t.ty);

    // Schooling bends only this heading, so the target saved above stays a point the search
    // accepted.
    t.dir_x = t.tx - t.x;
    t.dir_y = t.ty - t.y;
    normalize_vec2(t.dir_x, t.dir_y);
    school(c, tick, t);
    if (c.log && c.tick % kLogEvery == 0) log_fish(c, t);
    write_steering(c, t);
}

}  // namespace

void run_fish(FishContext& c) {
    const FishTick tick = collect(c);
    for (const FishMate& f : tick.fish) run_one(c, tick, f.slot);
}

}  // namespace kr
