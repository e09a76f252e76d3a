/*
 * Computes aim heights, distances and timings for a creature's turn, and records requests that
 * later stages carry out. A flee plan only fills the turn's path request, and a jump is only
 * stored with its take-off tick. Animations go through the context's callbacks: without them
 * timing falls back to defaults and nothing plays.
 */
#include "behaviours/creature_ai_helpers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "behaviours/creature_ai_state.h"
#include "behaviours/creature_ai_step.h"
#include "behaviours/creature_turn.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

constexpr int kJumpPrepareTicks = 20;  // from the preparation to the take-off, and the least gap between two

std::string fixed_text(float v) {
    // The longest float in %f takes a sign, 39 digits, a point and 6 decimals, which with the
    // terminator fills exactly 48 bytes.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%f", double(v));
    return buf;
}

}  // namespace

bool live_creature_slot(const CreatureAiContext& c, int slot) {
    return slot >= 0 && uint32_t(slot) < std::min<uint32_t>(c.slots.live_slots, kEntitySlots) &&
           !(c.slots.ents[size_t(slot)].st.w & ent_flag::freed);
}

double path_finding_number(const CreatureTurn& t, const char* name, double def) {
    return t.pf ? field_number_or(*t.pf, name, def) : def;
}

float target_aim_y(std::mt19937& rng, std::span<const EntityState, kEntitySlots> ents, int target_slot,
                   float fallback) {
    if (target_slot < 0 || target_slot >= int(kEntitySlots)) return fallback;
    const EntityState& e = ents[size_t(target_slot)];
    // With box.z -8 and box.w 4 the middle is 2 above the position and the other height 6 above
    // it. The fallback return draws nothing from the generator.
    if (rng() % 5 != 0) return e.a.y + (e.box.z + e.box.w) / 2;
    return e.a.y + e.box.z + 2;
}

float chosen_aim_y(const CreatureTurn& t) { return t.aim_y; }

float melee_target_distance(const CreatureAiContext& c, const CreatureTurn& t) {
    // The prey slot is used as an index unchecked, so the caller must already have a prey.
    const EntityState& prey = c.slots.ents[size_t(t.s.prey_slot)];
    const float x = t.e.a.x + float(t.e.st.y) * float(field_number_or(t.ai, "attack_melee_offset_x", 0));
    const float y = t.e.a.y + float(field_number_or(t.ai, "attack_melee_offset_y", 0));
    return std::hypot(prey.a.x - x, prey.a.y - y);
}

void plan_flee_from_target(const CreatureAiContext& c, CreatureTurn& t) {
    if (!live_creature_slot(c, t.s.prey_slot)) return;
    const EntityState& prey = c.slots.ents[size_t(t.s.prey_slot)];
    PathRequest& q = t.request;
    q.goal_mode = 6;
    q.goal_x = prey.a.x;
    q.goal_y = prey.a.y;
    q.goal_distance = float(field_number_or(t.ai, "hide_from_prey_target_distance", 200));
    q.max_depth = int(field_number_or(t.ai, "pathfinding_max_depth_no_target", 50));
    q.iterations_max = int(path_finding_number(t, "iterations_max_no_goal", 1500));
    t.wants_path = true;
}

bool prepare_jump(CreatureAiContext& c, CreatureTurn& t, float vx, float vy, bool dash) {
    CreatureAiState& s = t.s;
    // After a preparation at tick 100 the jump is due at 120 and the next one is accepted from
    // 121. The initial -1000 lets a first jump through.
    if (c.tick - s.jump_prep_tick <= kJumpPrepareTicks) return false;
    s.jump_vx = vx;
    s.jump_vy = vy;
    s.jump_is_dash = dash;
    s.jump_prep_tick = c.tick;
    s.jump_at = c.tick + kJumpPrepareTicks;
    t.ai["mNextJumpTarget.x"] = fixed_text(vx);
    t.ai["mNextJumpTarget.y"] = fixed_text(vy);
    t.ai["mNextJumpHasVelocity"] = "1";
    t.ai["mLastFrameJumped"] = std::to_string(c.tick);
    const AnimationTiming a = animation_timing(c, t.entity, "jump_prepare");
    // The default timing is also above zero, so found is what keeps a missing animation from being
    // played.
    if (a.found && a.frames * a.wait > 0) play_attack_animation(c, t, "jump_prepare");
    return true;
}

AnimationTiming animation_timing(const CreatureAiContext& c, int entity, const char* name) {
    const SpriteAnimation* a = c.animation ? c.animation(entity, name) : nullptr;
    if (!a) return {};
    return {.frames = a->frame_count, .wait = std::max(1, a->frame_wait), .found = true};
}

void play_attack_animation(CreatureAiContext& c, const CreatureTurn& t, const char* name) {
    if (c.fire_events) c.fire_events(t.entity, t.slot, name);
    if (c.play) c.play(t.entity, t.slot, name, c.tick, false);
}

}  // namespace kr
