// The attack stage of the creature AI: the kernels' own attacks switched off
// while the host steers the creature, the aim height of the tick, the decision
// tick, then melee, ranged and dash attacks in turn; and what they share.
#include <cmath>

#include "behaviours/ai_probes.h"
#include "behaviours/creature_ai_helpers.h"
#include "behaviours/creature_attack_parts.h"
#include "behaviours/creature_stages.h"
#include "behaviours/creature_state.h"
#include "behaviours/slot_damage.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

constexpr int kFreshStateTicks = 2;  // a state this new always lets attacks start
constexpr uint32_t kDecisionDraw = 101, kDecisionBelow = 50;

// While the host steers a creature the kernels neither strike nor shoot for it.
void disarm_kernel_attacks(CreatureAiContext& c, CreatureTurn& t) {
    EntityState& e = t.e;
    if (e.ex.z != 0) {
        e.ex.z = 0;
        upload_host_ent(c.slots, t.slot, ent_offset::ex + ent_offset::lz, 4);
    }
    if (e.rg.x != -1) {
        e.rg.x = -1;
        upload_host_ent(c.slots, t.slot, ent_offset::rg + ent_offset::lx, 4);
    }
}

}  // namespace

EntityState& prey_of(CreatureAiContext& c, const CreatureTurn& t) { return c.slots.ents[size_t(t.s.prey_slot)]; }

float prey_distance(CreatureAiContext& c, const CreatureTurn& t) {
    const EntityState& p = prey_of(c, t);
    return std::hypot(p.a.x - t.e.a.x, p.a.y - t.e.a.y);
}

void face_prey(CreatureAiContext& c, CreatureTurn& t) {
    const int facing = prey_of(c, t).a.x >= t.e.a.x ? 1 : -1;
    if (t.e.st.y == facing) return;
    t.e.st.y = facing;
    upload_host_ent(c.slots, t.slot, ent_offset::st + ent_offset::ly, 4);
}

void hurt_prey(CreatureAiContext& c, CreatureTurn& t, float damage, bool stamp_attacker) {
    const int slot = t.s.prey_slot;
    melee_hit_slot(c.slots, slot, damage, true);
    if (!stamp_attacker) return;
    EntityState& p = prey_of(c, t);
    p.ex8.w = int32_t(attacker_code(c.tick, t.slot));
    upload_host_ent(c.slots, slot, ent_offset::ex8 + ent_offset::lw, 4);
}

void count_attack(CreatureAiContext& c, CreatureTurn& t) {
    ++t.e.x.z;
    upload_host_ent(c.slots, t.slot, ent_offset::x + ent_offset::lz, 4);
}

bool clear_strike_line(const CreatureAiContext& c, const CreatureTurn& t) {
    const EntityState& p = c.slots.ents[size_t(t.s.prey_slot)];
    return path_grid_line_clear(c.grid, t.e.a.x, t.e.a.y + t.e.ex.y, p.a.x, chosen_aim_y(t), true);
}

void run_creature_attacks(CreatureAiContext& c, CreatureTurn& t) {
    disarm_kernel_attacks(c, t);
    CreatureAiState& s = t.s;
    AttackTick a{.has_prey = live_creature_slot(c, s.prey_slot)};
    t.aim_y = a.has_prey ? target_aim_y(c.rng, c.slots.ents, s.prey_slot, t.e.a.y) : t.e.a.y;
    if (s.state != s.tracked_state) {
        s.tracked_state = s.state;
        s.state_change_tick = c.tick;
    }
    a.decide = a.has_prey && !t.npc_handled &&
               (c.tick - s.state_change_tick < kFreshStateTicks || c.rng() % kDecisionDraw < kDecisionBelow);
    start_melee(c, t, a);
    land_melee(c, t);
    choose_ranged(c, t, a);
    aim_and_fire_ranged(c, t);
    run_dash(c, t, a);
    if (s.melee_hit_tick >= 0 || s.ranged_fire_tick >= 0) {
        t.steer.x = t.e.a.x;
        t.steer.y = t.e.a.y;
        t.steer.mode = ai_steer_mode::no_goal;
    }
}

}  // namespace kr
