/*
 * Picks a movement animation for the walkers and flyers in view once a tick and hands its name to
 * the play callback. The loop filters the slots, has a name chosen from velocity and state bits,
 * then records in the shared per-slot state what was played and for which entity. Choosing a name
 * also advances the slot's air counter, so it must happen just once per slot and tick. Slots the
 * filters skip keep their counters and last animation unchanged.
 */
#include "behaviours/move_animations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "behaviours/ai_probes.h"

namespace kr {

namespace {

constexpr int32_t kSkipFlags = ent_flag::freed | ent_flag::special;
constexpr int kMargin = 2;
constexpr int kRisingFrames = 20, kFallAfter = 4;
constexpr float kStill = 0.08f, kSwimMoving = 0.1f, kFlyMoving = 0.05f;

// The flags travel in a float, so they are cast to an integer before the bit test. A climbing
// walker counts as airborne even with its grounded bit set.
bool climbing(const EntityState& e) {
    return e.st.x == int32_t(EntityKind::walker) && (int32_t(e.ex15.w) & steer_flag::dash) != 0;
}
bool grounded(const EntityState& e) { return (e.st.w & ent_flag::grounded) != 0 && !climbing(e); }

void print_track(MoveAnimationsContext& c, int slot, int entity, const std::string& anim) {
    const EntityState& e = c.slots.ents[size_t(slot)];
    std::printf(
        "track %d: id %d slot %d pos (%.1f, %.1f) vel (%.2f, %.2f) grounded %d air %d anim '%s' st3 %x facing %d "
        "ex15 (%.0f, %.0f, %.0f, %.0f) climb %.1f box (%.1f %.1f %.1f %.1f) kind %d fire %.0f/%.0f hp %.3f%c",
        c.slots.frame, entity, slot, double(e.a.x), double(e.a.y), double(e.a.z), double(e.a.w), int(grounded(e)),
        c.state.air_frames[size_t(slot)], anim.c_str(), unsigned(e.st.w), e.st.y, double(e.ex15.x), double(e.ex15.y),
        double(e.ex15.z), double(e.ex15.w), double(e.hp.w), double(e.box.x), double(e.box.y), double(e.box.z),
        double(e.box.w), e.st.x, double(e.ex4.w), double(e.ex16.z), double(e.hp.x), '\n');
}

}  // namespace

std::string move_animation_name(MoveAnimationsContext& c, int slot) {
    const EntityState& e = c.slots.ents[size_t(slot)];
    const bool walker = e.st.x == int32_t(EntityKind::walker);
    const bool on_ground = grounded(e);
    const bool swimming = (e.st.w & ent_flag::in_liquid) != 0 && (e.st.w & ent_flag::swims) != 0;
    int& air = c.state.air_frames[size_t(slot)];
    int& rising = c.state.last_rising_frame[size_t(slot)];
    if (on_ground) {
        air = 0;
    } else {
        ++air;
        if (walker && e.a.w < 0) rising = c.slots.frame;
    }
    const float speed = std::hypot(e.a.z, e.a.w);
    // Tested before the ground cases, so a swimmer touching the bottom still swims; its air
    // counter has already been updated above.
    if (swimming) return speed > kSwimMoving ? "swim_move" : "swim_idle";
    if (on_ground) {
        if (e.ex4.w > 0 && std::abs(e.a.z) > kStill) return "burn";
        if (std::abs(e.a.z) < kStill) return c.creatures.idle_animation[size_t(slot)];
        return {};
    }
    if (!walker) return speed > kFlyMoving ? "fly_move" : "fly_idle";
    if (e.a.w < 0 && c.slots.frame - rising < kRisingFrames) return "jump_up";
    // Falling ticks 1 to 4 off the ground give no name and the fifth gives jump_fall, so a short
    // step down does not switch the animation.
    if (e.a.w >= 0 && air > kFallAfter) return "jump_fall";
    return {};
}

void run_move_animations(MoveAnimationsContext& c) {
    GpuSlots& s = c.slots;
    const uint32_t count = std::min<uint32_t>(s.live_slots, kEntitySlots);
    for (uint32_t slot = 1; slot < count; ++slot) {
        const EntityState& e = s.ents[slot];
        if ((e.st.x != int32_t(EntityKind::walker) && e.st.x != int32_t(EntityKind::flyer)) || (e.st.w & kSkipFlags))
            continue;
        const int entity = s.slot_entities[slot];
        if (entity == 0) continue;
        // Floor rounds negative coordinates down where a plain cast would round towards zero. With
        // the view at 0, x passes from 3 to 1021 and y from 3 to 573.
        const int x = int(std::floor(e.a.x)) - c.view_x, y = int(std::floor(e.a.y)) - c.view_y;
        if (!(x > kMargin && x <= 1024 - 3 && y > kMargin && y < 576 - kMargin)) continue;
        const std::string name = move_animation_name(c, int(slot));
        std::string& played = c.state.played[slot];
        int& played_entity = c.state.played_entity[slot];
        if (!name.empty() && c.play && c.play(entity, int(slot), name, s.frame, true)) {
            played = name;
            played_entity = entity;
        } else if (!played.empty() || played_entity != entity) {
            // The default is asked for once: afterwards the name is empty and the entity matches,
            // so later ticks skip this branch. A reused slot gets here because its entity differs.
            if (c.play) c.play(entity, int(slot), std::string(), s.frame, true);
            played.clear();
            played_entity = entity;
        }
        if (c.track && entity_track_filter_matches(*c.track, e.a.x, e.a.y, entity))
            print_track(c, int(slot), entity, name);
    }
}

}  // namespace kr
