// The per-creature pass of the creature AI: selection, the first-tick set-up,
// the reaction to damage, timed states, then the stages of sensing, feeding,
// idling, steering and attacks, and the steering lane.
#include <cmath>
#include <cstdio>
#include <string>

#include "behaviours/ai_readers.h"
#include "behaviours/creature_ai_step.h"
#include "behaviours/creature_paths.h"
#include "behaviours/creature_stages.h"
#include "behaviours/creature_state.h"
#include "behaviours/creature_turn.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

constexpr int kBurningTicks = 60;
constexpr int kFleeTicks = 180;
constexpr int kHitSenseDelay = 60;
constexpr int kJumpFlagTicks = 119;
constexpr float kLandingProbe = 10;  // pixels below a flyer searched for ground

// An empty job idles, while a text that matches neither name still hunts.
int state_from_job(const std::string& job) {
    if (job.empty()) return ai_state::idle;
    if (job == "Escaping") return ai_state::escaping;
    if (job == "JobHelpOtherEntity") return ai_state::helping;
    return ai_state::hunting;
}

void set_up_first_tick(CreatureAiContext& c, CreatureAiState& s, const EntityState& e, FieldMap& ai) {
    s.initialized = true;
    s.home_x = e.a.x;
    s.home_y = e.a.y;
    const int lo = int(field_number_or(ai, "aggressiveness_min", 80));
    const int hi = int(field_number_or(ai, "aggressiveness_max", 100));
    // Both ends are included: 80 and 100 give a draw mod 21, so 80 to 100. If the maximum is below
    // the minimum, the divisor is held at 1 and the result is the minimum.
    s.aggressiveness = int(c.rng() % uint32_t(std::max(1, hi - lo + 1))) + lo;
    // Spreads the first searches over 15 ticks, so creatures set up together need not all search
    // at once.
    s.next_search = c.tick + int(c.rng() % 15);
    const auto job = ai.find("preferred_job");
    s.state = state_from_job(job == ai.end() ? std::string() : job->second);
    // Timed states fall back to this state when they end.
    s.home_state = s.state;
}

// A percent chance of a draw mod 100, plus 1, at most the value.
bool percent_draw(std::mt19937& rng, double percent) { return double(rng() % 100 + 1) <= percent; }

void react_to_damage(CreatureAiContext& c, int slot, int entity, CreatureAiState& s, const EntityState& e,
                     FieldMap& ai) {
    // The first pass has no earlier health and only records it. Losses of 0.0001 or less are
    // ignored.
    if (s.last_hp >= 0 && e.hp.x < s.last_hp - 0.0001f) {
        // Fire comes before any attacker: a burning creature heads for water and does not
        // retaliate on this tick.
        if (e.ex4.w > 0) {
            if (c.log && s.state != ai_state::seeking_water)
                std::printf("frame %d: ai %d burns: to water%c", c.tick, entity, '\n');
            // Further damage while already seeking water only pushes the end to 60 ticks from now,
            // keeping the path.
            set_ai_state(s, ai_state::seeking_water, kBurningTicks, c.tick);
        } else if (const int code = e.ex8.w & 0xfff; code > 0 && code != slot + 1) {
            // The low 12 bits hold the attacker's slot + 1: 6 means slot 5, 1 means the player in
            // slot 0, and 0 means nobody. Damage credited to the creature itself is ignored.
            const int attacker = code - 1;
            s.next_sense = c.tick + kHitSenseDelay;
            if (attacker == 0) {
                s.attacked_by_player = true;
                ai["mHasBeenAttackedByPlayer"] = "1";
            }
            if (s.state == ai_state::returning_home) set_ai_state(s, ai_state::hunting, 0, c.tick);
            const bool own_herd = is_ent_slot(attacker) && c.slots.ents[size_t(attacker)].ex8.y == e.ex8.y;
            // When own-herd counter-attacks are switched off, a herd mate's hit leaves the last
            // attacker, the prey and the threat as they were.
            if (!(own_herd && field_number_or(ai, "dont_counter_attack_own_herd", 0) != 0)) {
                s.last_attacker = attacker;
                // The escape draw is made even for flyers, which then go on to the attack draw. A
                // missing can_fly counts as flying, so only an explicit 0 can flee. With the
                // default chances such a walker flees on 30 draws in 100 and otherwise hunts its
                // attacker.
                const bool escape = percent_draw(c.rng, field_number_or(ai, "escape_if_damaged_probability", 30));
                if (escape && field_number_or(ai, "can_fly", 1) == 0) {
                    s.threat_slot = attacker;
                    set_ai_state(s, ai_state::fleeing, kFleeTicks, c.tick);
                } else if (percent_draw(c.rng, field_number_or(ai, "attack_if_damaged_probability", 100))) {
                    s.prey_slot = attacker;
                    // A creature already hunting just changes prey, which keeps its path and any
                    // end tick of the state.
                    if (s.state != ai_state::hunting) set_ai_state(s, ai_state::hunting, 0, c.tick);
                }
                if (c.log)
                    std::printf("frame %d: ai %d hit by slot %d: state %d%c", c.tick, entity, attacker, s.state, '\n');
            }
        }
    }
    // Stored on each pass, so healing raises the mark too. Passes are skipped outside the window,
    // so health lost there is noticed on the first tick back inside.
    s.last_hp = e.hp.x;
}

void end_timed_state(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    // An end of 0 means the state has no limit.
    if (s.state_end <= 0 || c.tick < s.state_end) return;
    // A meal is closed by finish_meal, and the return home below is skipped.
    if (s.state == ai_state::eating) {
        finish_meal(c, t);
        return;
    }
    set_ai_state(s, s.home_state, 0, c.tick);
    // The state switch empties the path only when the state changes, so this also covers a timed
    // state that already is the home state.
    s.clear_path();
    s.next_search = c.tick;
}

void idle(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    if (s.state != ai_state::idle || !t.grounded) return;
    if (s.prey_slot >= 0) {
        set_ai_state(s, ai_state::hunting, 0, c.tick);
        return;
    }
    // The second draw is made only when the first fails, so a tail wag comes about once in 121
    // idle ticks and a look around once in 1001 of the others.
    const char* name = c.rng() % 121 == 0 ? "wag_tail" : c.rng() % 1001 == 0 ? "look_around" : nullptr;
    if (name && c.play) c.play(t.entity, t.slot, name, c.tick, false);
}

// A flyer above its next path point that may walk and has ground within reach below lands.
bool landing_flyer(CreatureAiContext& c, const CreatureAiState& s, const EntityState& e, int entity) {
    if (s.path_index >= s.path.size() || float(s.path[s.path_index].y) < e.a.y) return false;
    const FieldMap* pf = first_component_fields(c.slots.world, entity, "PathFindingComponent");
    if (pf && field_number_or(*pf, "can_walk", 1) == 0) return false;
    const int x = int(std::floor(e.a.x));
    for (int dy = 1; dy <= int(kLandingProbe); ++dy)
        if (is_solid_cell_in_view(c.view, x, int(std::floor(e.a.y)) + dy)) return true;
    return false;
}

void write_steering(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    EntityState& e = t.e;
    const AiSteering& steer = t.steer;
    const bool flying = t.flying, grounded = t.grounded;
    int flags = steer.flags | (flying ? steer_flag::flying : 0);
    const int since_jump = c.tick - s.jump_tick;
    // After a jump at tick 200 the flag holds through 203 even if the ground is still reported,
    // then ends at the first grounded tick from 204 on, or after 319 at the latest. Resetting the
    // jump tick keeps the flag from returning when the creature next leaves the ground.
    if (!flying && since_jump <= kJumpFlagTicks && !(since_jump > 3 && grounded))
        flags |= steer_flag::in_jump;
    else
        s.jump_tick = -1000;
    if (c.tick < s.dash_fly_until) flags |= steer_flag::dash;
    if (flying && landing_flyer(c, s, e, t.entity)) flags |= steer_flag::landing_flyer;
    if (s.prey_slot >= 0 || s.threat_slot >= 0) flags |= steer_flag::prey_or_threat;
    const EntVec4 lane{steer.x, steer.y, float(steer.mode), float(flags)};
    // An unchanged lane is not uploaded again.
    if (lane.x == e.ex15.x && lane.y == e.ex15.y && lane.z == e.ex15.z && lane.w == e.ex15.w) return;
    e.ex15 = lane;
    upload_host_ent(c.slots, t.slot, ent_offset::ex15, sizeof(EntVec4));
}

}  // namespace

// Filters the slot, builds one turn record and hands it through the stages, which communicate
// through that record and the creature's kept state. The caller must pass a slot inside the table.
void run_creature_ai_slot(CreatureAiContext& c, int slot) {
    GpuSlots& g = c.slots;
    EntityState& e = g.ents[size_t(slot)];
    if (e.st.x != int32_t(EntityKind::walker) && e.st.x != int32_t(EntityKind::flyer)) return;
    if (e.st.w & (ent_flag::freed | ent_flag::special)) return;
    const int entity = g.slot_entities[size_t(slot)];
    if (entity == 0 || !g.world.is_alive(entity)) return;
    const std::vector<int> ais = g.world.get_components(entity, "AnimalAIComponent", "", false);
    ComponentRecord* component = ais.empty() ? nullptr : g.world.find_component(ais.front());
    if (!component) return;
    // The right and bottom edges are outside. A creature beyond the window keeps its state
    // untouched, timers included, because they are compared with absolute ticks.
    if (e.a.x < float(c.view_x) || e.a.x >= float(c.view_x + kAiWindowWidth) || e.a.y < float(c.view_y) ||
        e.a.y >= float(c.view_y + kAiWindowHeight))
        return;
    FieldMap& ai = component->fields;
    // The first access creates the entry with its default values, and the initialized flag then
    // triggers the set-up once.
    CreatureAiState& s = c.creatures.ai_states[entity];
    if (!s.initialized) set_up_first_tick(c, s, e, ai);
    // The turn starts with its own position as steering point, no goal and an empty path request,
    // so stages that set nothing leave it without a goal.
    CreatureTurn t{.slot = slot,
                   .entity = entity,
                   .e = e,
                   .s = s,
                   .ai = ai,
                   .pf = first_component_fields(g.world, entity, "PathFindingComponent"),
                   .flying = e.st.x == int32_t(EntityKind::flyer),
                   .grounded = (e.st.w & ent_flag::grounded) != 0,
                   .feet_y = e.a.y + e.box.w - 1,
                   .steer = {e.a.x, e.a.y, ai_steer_mode::no_goal},
                   .request = {},
                   .wants_path = false,
                   .npc_handled = false,
                   .aim_y = e.a.y};
    // Damage is handled before timers, so a state entered here already has its new end tick when
    // expiry is tested.
    react_to_damage(c, slot, entity, s, e, ai);
    end_timed_state(c, t);
    if (s.state != ai_state::eating) c.creatures.idle_animation[size_t(slot)].clear();
    sense_creatures(c, t);
    notice_player_projectiles(c, t);
    count_food(c, t);
    request_path(c, t);
    start_meal_and_eat(c, t);
    idle(c, t);
    choose_movement_goal(c, t);
    take_off_jump(c, t);
    search_and_follow_path(c, t);
    run_creature_attacks(c, t);
    write_steering(c, t);
    // Written last, so the field shows the state after all the stages.
    ai["ai_state"] = std::to_string(s.state);
}

}  // namespace kr
