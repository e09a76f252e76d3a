// A creature's ranged attack: chosen from its AnimalAIComponent and its
// AIAttackComponents by distance and elevation, aimed (at once or turning at a
// limited rate, with a laser sight), and fired at its animation's action frame
// as a volley into the tick's creature shots.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "behaviours/ai_probes.h"
#include "behaviours/bleeding.h"
#include "behaviours/creature_ai_helpers.h"
#include "behaviours/creature_ai_state.h"
#include "behaviours/creature_attack_parts.h"
#include "behaviours/creature_state.h"
#include "behaviours/creature_volley.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "spells/particle_requests.h"

namespace kr {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kNotAimed = 1e8f;  // an aim angle above this is not set
constexpr int kDefaultAttackRest = 180;
constexpr float kLaserStart = 4;  // pixels from the muzzle
constexpr float kLaserLifetime = 3;
const char* const kLaserMaterials[2] = {"spark_red_bright", "spark_blue"};

bool shoots_in(int state) {
    return state == ai_state::hunting || state == ai_state::wander || state == ai_state::helping;
}

int int_field(const FieldMap& f, const char* name, double def) { return int(field_number_or(f, name, def)); }
float float_field(const FieldMap& f, const char* name, double def) { return float(field_number_or(f, name, def)); }

// The values both kinds of attack component name alike.
void read_shot_values(RangedAttack& r, const FieldMap& f) {
    // Only names that both component kinds share are read here. Cooldown, state duration and laser
    // kind are named or chosen differently, so each caller fills them in afterwards. A missing
    // file stays empty until fire() puts in the default shot.
    const auto text = f.find("attack_ranged_entity_file");
    r.entity_file = text == f.end() ? std::string() : text->second;
    r.action_frame = int_field(f, "attack_ranged_action_frame", 2);
    r.count_min = int_field(f, "attack_ranged_entity_count_min", 1);
    r.count_max = int_field(f, "attack_ranged_entity_count_max", 1);
    r.offset_x = float_field(f, "attack_ranged_offset_x", 0);
    r.offset_y = float_field(f, "attack_ranged_offset_y", 0);
    r.predict = field_number_or(f, "attack_ranged_predict", 0) != 0;
    r.laser_sight = field_number_or(f, "attack_ranged_use_laser_sight", 0) != 0;
    r.aim_rotation = field_number_or(f, "attack_ranged_aim_rotation_enabled", 0) != 0;
    r.rotation_speed = float_field(f, "attack_ranged_aim_rotation_speed", 3);
    r.ok_angle_deg = float_field(f, "attack_ranged_aim_rotation_shooting_ok_angle_deg", 10);
}

// The AnimalAIComponent's own attack when it is enabled and the prey at a distance it shoots at.
bool own_attack(const FieldMap& ai, float d, RangedAttack& r) {
    if (field_number_or(ai, "attack_ranged_enabled", 0) == 0) return false;
    // Both limits are inclusive, and a refusal leaves r untouched.
    if (d < float_field(ai, "attack_ranged_min_distance", 10) || d > float_field(ai, "attack_ranged_max_distance", 160))
        return false;
    r = RangedAttack{};
    read_shot_values(r, ai);
    r.chosen = true;
    r.cooldown = int_field(ai, "attack_ranged_frames_between", 100);
    r.laser_kind = int_field(ai, "attack_ranged_laser_sight_beam_kind", 0);
    r.state_duration = int_field(ai, "attack_ranged_state_duration_frames", 45);
    return true;
}

// A later usable AIAttackComponent replaces an earlier choice.
void component_attacks(CreatureAiContext& c, const CreatureTurn& t, float d, float elevation, RangedAttack& r) {
    EntityRuntime& world = c.slots.world;
    for (int id : world.get_components(t.entity, "AIAttackComponent", "", false)) {
        const ComponentRecord* comp = world.find_component(id);
        if (!comp) continue;
        const FieldMap& f = comp->fields;
        // choose_ranged writes this tick when it picks the component, so one attack can rest while
        // the others stay usable.
        if (c.tick < int_field(f, "mNextFrameUsable", 0)) continue;
        if (d < float_field(f, "min_distance", 10) || d > float_field(f, "max_distance", 160)) continue;
        const float range = float_field(f, "angular_range_deg", 90);
        // The elevation runs from 0 to 90 degrees and counts the same above and below: a range of
        // 30 refuses prey at 45. A range over 180 skips the test.
        if (range <= 180 && range < elevation) continue;
        const double chance = field_number_or(f, "use_probability", 100);
        // The roll is 0 to 100 and passes when it is not above the chance, so 50 passes on 51 of
        // the 101 values. At 100 or more nothing is drawn from the shared generator.
        if (chance < 100 && double(c.rng() % 101) > chance) continue;
        // Starting blank keeps values of a replaced choice from leaking into this one. The id
        // stored below is how choose_ranged finds the component again to set its rest.
        r = RangedAttack{};
        read_shot_values(r, f);
        r.chosen = true;
        r.component = id;
        const auto name = f.find("animation_name");
        r.animation = name == f.end() || name->second.empty() ? "attack_ranged" : name->second;
        r.cooldown = int_field(f, "frames_between_global", 30);
        r.state_duration = int_field(f, "state_duration_frames", 45);
        r.laser_kind = 0;
    }
}

// Prey exactly above or below counts as being to the right, so the factor is never 0.
float facing_to(const EntityState& me, const EntityState& prey) { return prey.a.x >= me.a.x ? 1.0f : -1.0f; }

AiPoint muzzle_of(const CreatureTurn& t, const EntityState& prey) {
    // The sideways offset is mirrored by the side the prey is on, not by the way the creature
    // faces: at x 100 with offset 6 and prey to the left, the muzzle is at 94.
    return {t.e.a.x + t.s.ranged.offset_x * facing_to(t.e, prey), t.e.a.y + t.s.ranged.offset_y};
}

int laser_material(CreatureAiContext& c, int kind) {
    int& m = c.creatures.laser_materials[kind == 0 ? 0 : 1];
    // A failed lookup is stored as well, so a missing material is searched for once and the sight
    // is then simply not drawn.
    if (m == -2) {
        const MaterialDef* def = c.materials.find(kLaserMaterials[kind == 0 ? 0 : 1]);
        m = def ? def->index : -1;
    }
    return m;
}

void draw_laser_sight(CreatureAiContext& c, const CreatureTurn& t, AiPoint muzzle, const EntityState& prey) {
    const int material = laser_material(c, t.s.ranged.laser_kind);
    if (material < 0) return;
    const MaterialDef& def = c.materials.materials[size_t(material)];
    const uint32_t colour = (def.graphics_color ? def.graphics_color : def.wang_color) & 0xffffff;
    const float reach = std::hypot(prey.a.x - muzzle.x, prey.a.y - muzzle.y);
    const float dx = std::cos(t.s.aim_angle), dy = std::sin(t.s.aim_angle);
    // The dots follow the current aim angle, not the line to the prey, so a turning aim shows
    // where it really points. Only the length comes from the prey: at 50 pixels with nothing in
    // the way, dots lie at 4 to 49. The first solid cell ends the beam.
    for (float step = kLaserStart; step < reach; step += 1) {
        const float x = muzzle.x + dx * step, y = muzzle.y + dy * step;
        if (is_solid_cell(c.view, int(std::floor(x)), int(std::floor(y)))) return;
        push_particle_request(c.particles, ParticleLaunch{.x = x,
                                                          .y = y,
                                                          .lifetime = kLaserLifetime,
                                                          .colour = colour,
                                                          .kind = particle_kind::cosmetic,
                                                          .material = material});
    }
}

// Turns the aim towards the prey's middle; whether it is good enough to fire.
bool aim(CreatureAiContext& c, CreatureTurn& t, AiPoint muzzle, const EntityState& prey) {
    CreatureAiState& s = t.s;
    const float wanted = std::atan2(prey.a.y + (prey.box.z + prey.box.w) / 2 - muzzle.y, prey.a.x - muzzle.x);
    if (!s.ranged.aim_rotation) {
        s.aim_angle = wanted;
        return true;
    }
    // The remainder wraps the difference into half a turn either way, so the aim takes the short
    // way round: from 170 to -170 degrees is a turn of 20, not -340.
    float diff = std::remainder(wanted - s.aim_angle, 2 * kPi);
    const float turn = s.ranged.rotation_speed / 60;
    s.aim_angle += std::clamp(diff, -turn, turn);
    // The error is the one from before this tick's turn. At 12 degrees off, a limit of 10 still
    // fails although the turn has already brought the aim closer.
    return std::fabs(diff) * 180 / kPi <= s.ranged.ok_angle_deg;
}

void fire(CreatureAiContext& c, CreatureTurn& t, const EntityState& prey) {
    const RangedAttack& r = t.s.ranged;
    const std::string file = r.entity_file.empty() ? kDefaultVolleyShot : r.entity_file;
    const AiPoint muzzle = muzzle_of(t, prey);
    float tx = prey.a.x, ty = target_aim_y(c.rng, c.slots.ents, t.s.prey_slot, t.e.a.y);
    const float speed = float(volley_shot_speed(c.slots.world.defs, file, c.rng));
    if (r.predict) {
        // The lead takes the flight time to where the prey is now and moves the target by its
        // per-tick velocity times 60. At 100 pixels and speed 200 that is 0.5 seconds, so a
        // velocity of 1 leads by 30 pixels. The floor of 1 prevents a division by zero.
        const float time = std::hypot(tx - muzzle.x, ty - muzzle.y) / std::max(speed, 1.0f);
        tx += prey.a.z * 60 * time;
        ty += prey.a.w * 60 * time;
    }
    float dx = tx - muzzle.x, dy = ty - muzzle.y;
    // A target right on the muzzle gives no direction, so the shot goes level to the prey's side.
    if (normalize_vec2(dx, dy) == 0) dx = facing_to(t.e, prey);
    // A turning aim shoots along the angle aim() has reached, which replaces the direction to the
    // predicted target.
    if (r.aim_rotation) {
        dx = std::cos(t.s.aim_angle);
        dy = std::sin(t.s.aim_angle);
    }
    // A maximum below the minimum counts as the minimum, so the span is at least 1 and the modulo
    // never divides by zero: 2 to 4 gives a span of 3, and 3 to 1 always gives 3. The 64-bit
    // values keep a wide span from overflowing.
    const int64_t lo = r.count_min, span = int64_t(std::max(r.count_max, r.count_min)) - lo + 1;
    const int64_t count = int64_t(c.rng() % uint64_t(span)) + lo;
    const PendingShot shot{.file = file,
                           .shooter = t.entity,
                           .x = muzzle.x,
                           .y = muzzle.y,
                           .target_x = muzzle.x + dx * speed,
                           .target_y = muzzle.y + dy * speed,
                           .send_message = true,
                           .entity = 0};
    // Every shot of the volley is the same record. queue_volley limits how many are queued, while
    // the log line prints the count asked for.
    if (c.shots) queue_volley(*c.shots, count, [&shot](int) { return shot; });
    if (c.log)
        std::printf("frame %d: ai %d shoots %d x %s (%s) at slot %d%c", c.tick, t.entity, int(count), file.c_str(),
                    r.animation.c_str(), t.s.prey_slot, '\n');
}

}  // namespace

void choose_ranged(CreatureAiContext& c, CreatureTurn& t, const AttackTick& a) {
    CreatureAiState& s = t.s;
    // A fire tick of 0 or more means an attack is already pending; choosing again would overwrite
    // its values before it fires.
    if (!a.decide || s.ranged_fire_tick >= 0 || !shoots_in(s.state) || s.melee_hit_tick >= 0) return;
    if (c.tick < s.next_ranged || c.tick < s.dash_until) return;
    const EntityState& prey = prey_of(c, t);
    const float d = prey_distance(c, t);
    const float elevation = std::fabs(std::atan2(-(prey.a.y - t.e.a.y), std::fabs(prey.a.x - t.e.a.x))) * 180 / kPi;
    RangedAttack r;
    own_attack(t.ai, d, r);
    component_attacks(c, t, d, elevation, r);
    // This comes before any state is written, so a blocked shot costs no cooldown and can be tried
    // again at the next decision.
    if (!r.chosen || !clear_strike_line(c, t) ||
        !ai_line_of_sight(c.view, t.e.a.x, t.e.a.y + t.e.ex.y, prey.a.x, chosen_aim_y(t)))
        return;
    s.ranged = r;
    s.ranged_start = c.tick;
    // Only an unset aim starts from the facing, pi being left and 0 right. An angle already set is
    // kept, and a turning aim goes on from it.
    if (s.aim_angle > kNotAimed) s.aim_angle = t.e.st.y < 0 ? kPi : 0;
    // The shot is timed to the animation: action frame 2 with a wait of 6 ticks fires 12 ticks
    // from now, in aim_and_fire_ranged.
    s.ranged_fire_tick = c.tick + r.action_frame * animation_timing(c, t.entity, r.animation.c_str()).wait;
    s.state_change_tick = c.tick;
    s.next_ranged = c.tick + std::max(r.cooldown, 1);
    // There are two rests: next_ranged holds back all ranged attacks of the creature,
    // mNextFrameUsable only this component.
    if (r.component) {
        ComponentRecord* comp = c.slots.world.find_component(r.component);
        const int rest = comp ? int_field(comp->fields, "frames_between", kDefaultAttackRest) : kDefaultAttackRest;
        if (comp) comp->fields["mNextFrameUsable"] = std::to_string(c.tick + rest);
    }
    play_attack_animation(c, t, r.animation.c_str());
    face_prey(c, t);
    count_attack(c, t);
}

void aim_and_fire_ranged(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    // Sensing can rewrite the prey slot between the choice and the shot, so it is checked again on
    // each tick.
    if (s.ranged_fire_tick < 0 || s.prey_slot < 0 || s.prey_slot >= int(kEntitySlots)) return;
    const EntityState& prey = prey_of(c, t);
    const AiPoint muzzle = muzzle_of(t, prey);
    const bool good = aim(c, t, muzzle, prey);
    if (s.ranged.laser_sight && c.tick % 2 == 0) draw_laser_sight(c, t, muzzle, prey);
    if (c.tick < s.ranged_fire_tick) return;
    // A poor aim puts the shot off tick by tick, but only for the state's duration. With 45, an
    // attack chosen at tick 100 fires at tick 145 however far off the aim still is.
    if (!good && c.tick - s.ranged_start < s.ranged.state_duration) {
        s.ranged_fire_tick = c.tick + 1;
        return;
    }
    s.ranged_fire_tick = -1;
    // Prey freed in the meantime ends the attack without a shot; the cooldowns already set still
    // stand.
    if (!(prey.st.w & ent_flag::freed)) fire(c, t, prey);
}

}  // namespace kr
