// A creature's dash at its prey: a flyer's straight charge or a walker's
// ballistic leap through the jump preparation, each hurting the prey once on
// contact; a leap ends when the walker lands.
#include <cmath>
#include <cstdio>

#include "behaviours/creature_ai_helpers.h"
#include "behaviours/creature_ai_state.h"
#include "behaviours/creature_attack_parts.h"
#include "behaviours/slot_damage.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

constexpr int kJumpGap = 20;              // ticks after a jump preparation before a dash
// Both floors keep the divisions by the flight time in start_leap away from zero, and
// take_off_jump repeats the pair for its own aim.
constexpr float kLeastDistance = 0x1p-23f;  // a nearer target gives no leap
constexpr float kLeastFlight = 0.001f;      // ticks

bool dashes_in(int state) {
    return state == ai_state::hunting || state == ai_state::fleeing || state == ai_state::helping;
}

// In dash range, not in melee reach (when it strikes), with a clear strict line.
bool dash_in_range(CreatureAiContext& c, const CreatureTurn& t, float d) {
    // With the defaults a dash starts between 20 and 50 px. A creature whose melee is disabled has
    // no lower bound.
    if (d > float(field_number_or(t.ai, "attack_dash_distance", 50))) return false;
    if (field_number_or(t.ai, "attack_melee_enabled", 1) != 0 &&
        d <= float(field_number_or(t.ai, "attack_melee_max_distance", 20)))
        return false;
    return clear_strike_line(c, t);
}

// Sets the velocity at once, with no preparation and no gravity term. At 40 px with a lob of 1 and
// a jump speed of 200 the flight takes 1 * 60 * 40 / 200 = 12 ticks, so each tick covers a twelfth
// of the offset and the contact window runs to tick + 13.
void start_flying_dash(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    if (c.tick - s.jump_prep_tick <= kJumpGap) return;
    const float d = prey_distance(c, t);
    if (!dash_in_range(c, t, d)) return;
    const float time = float(path_finding_number(t, "initial_jump_lob", 1)) * 60 * d /
                       std::max(float(path_finding_number(t, "jump_speed", 200)), 1.0f);
    if (time <= kLeastFlight) return;
    const EntityState& prey = prey_of(c, t);
    t.e.a.z = (prey.a.x - t.e.a.x) / time;
    t.e.a.w = (prey.a.y - t.e.a.y) / time;
    upload_host_ent(c.slots, t.slot, ent_offset::a + ent_offset::lz, 8);
    // A flyer has no preparation, but stamping jump_prep_tick here is what holds back its next
    // dash for kJumpGap ticks.
    s.jump_prep_tick = s.jump_tick = c.tick;
    s.dash_fly_until = s.dash_until = int(std::ceil(time)) + c.tick + 1;
    s.dash_hit = false;
    s.state_change_tick = c.tick;
    play_attack_animation(c, t, "attack_dash");
    face_prey(c, t);
    count_attack(c, t);
    if (c.log)
        std::printf("frame %d: ai %d dashes at slot %d (%.0f px, flying)%c", c.tick, t.entity, s.prey_slot, double(d),
                    '\n');
}

// Only prepares the leap; the velocity is applied in take_off_jump once jump_at is due.
void start_leap(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    if (!t.grounded || c.tick < s.dash_until || c.tick < s.dash_ready) return;
    const float d = prey_distance(c, t);
    if (!dash_in_range(c, t, d)) return;
    const float time = float(field_number_or(t.ai, "attack_dash_lob", 0.9)) * 60 * d /
                       std::max(float(path_finding_number(t, "jump_speed", 200)), 1.0f);
    if (d < kLeastDistance || time <= kLeastFlight) return;
    // A jump already being prepared, perhaps one the path asked for, must not be overwritten.
    if (s.jump_at >= 0 || c.tick - s.jump_prep_tick <= kJumpGap) return;
    const EntityState& prey = prey_of(c, t);
    // mv.w is a fall per tick squared; 60 * 60 turns it into pixels per second squared.
    const float g = std::max(t.e.mv.w * 3600, 1.0f);
    const float dx = prey.a.x - t.e.a.x, dy = prey.a.y - t.e.a.y;
    s.jump_time = time;
    // take_off_jump aims again from this stored point, so the leap goes to where the prey stood
    // now, not to where it moves meanwhile.
    s.dash_target_x = prey.a.x;
    s.dash_target_y = prey.a.y;
    prepare_jump(c, t, 60 * dx / time, 60 * (dy - 0.5f * g * time * time / 3600) / time, true);
    // dash_ready keeps the pause, 120 + 20 = 140 ticks by default, while dash_until is rewritten
    // at take-off and on landing.
    s.dash_ready = s.dash_until =
        c.tick + int(field_number_or(t.ai, "attack_dash_frames_between", 120)) + kJumpGap;
    s.dash_hit = false;
    s.state_change_tick = c.tick;
    if (c.fire_events) c.fire_events(t.entity, t.slot, "attack_dash");
    face_prey(c, t);
    count_attack(c, t);
    if (c.log) std::printf("frame %d: ai %d dashes at slot %d (%.0f px)%c", c.tick, t.entity, s.prey_slot, double(d), '\n');
}

}  // namespace

void run_dash(CreatureAiContext& c, CreatureTurn& t, const AttackTick& a) {
    CreatureAiState& s = t.s;
    // start_melee runs earlier in the same tick, so a strike just begun already blocks the dash
    // here.
    if (!a.has_prey || t.npc_handled || !dashes_in(s.state) || s.melee_hit_tick >= 0) return;
    if (field_number_or(t.ai, "attack_dash_enabled", 0) == 0) return;
    if (a.decide) t.flying ? start_flying_dash(c, t) : start_leap(c, t);
    // Contact is tested on ticks without a decision too, and its radius is the melee distance even
    // when melee is disabled. dash_hit limits a dash to one hit.
    if (c.tick < s.dash_until && !s.dash_hit &&
        prey_distance(c, t) < float(field_number_or(t.ai, "attack_melee_max_distance", 20))) {
        hurt_prey(c, t, float(field_number_or(t.ai, "attack_dash_damage", 0.25)) *
                            damage_multiplier_of(prey_of(c, t), "DAMAGE_MELEE"),
                  false);
        s.dash_hit = true;
    }
    // The three ticks since take-off give the walker time to leave the ground; without them the
    // leap would end where it began.
    if (!t.flying && c.tick < s.dash_until && t.grounded && c.tick - s.jump_tick > 3) s.dash_until = 0;
}

}  // namespace kr
