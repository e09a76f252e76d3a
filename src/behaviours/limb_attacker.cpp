// An IKLimbAttackerComponent limb: it rests before the body reaching for the
// nearest hostile mortal creature in sight, winds up for a second against one
// within its radius (giving up when it gets beyond 1.2 limb lengths), then
// strikes for 20 ticks, hurting every hostile mortal creature by its foot
// once and ending at the first tick with a hit.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "behaviours/ai_readers.h"
#include "behaviours/limb_boss_parts.h"
#include "behaviours/slot_damage.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "lua/genome_relations.h"

namespace kr {

namespace {

constexpr float kWindUpStep = 1.0f / 60;
constexpr float kStrikeStep = 0.05005005f;  // 20 ticks a strike
// A wind-up lets go of a creature farther than this many limb lengths from the body: with a limb
// of 40 cells, beyond 48.
constexpr float kGiveUpReach = 1.2f;
constexpr float kHitReach = 3.5f;
constexpr float kMeleeShare = 0.5f;
constexpr int kHostileBelow = 85;

bool mortal_creature(LimbBossContext& c, const LimbBossTurn& t, int slot) {
    const GpuSlots& g = c.slots;
    const EntityState& e = g.ents[size_t(slot)];
    if (slot == t.slot || e.st.x < 1 || e.st.x > 3 || (e.st.w & ent_flag::freed) || e.ex8.y == t.e.ex8.y)
        return false;
    const int entity = slot == 0 ? g.world.player : g.slot_entities[size_t(slot)];
    return entity != 0 && g.world.has_tag(entity, "mortal");
}

// live_slots is capped at kEntitySlots so that loops up to this limit stay inside the entity
// slots.
int slot_limit(const GpuSlots& g) { return int(std::min<uint32_t>(g.live_slots, kEntitySlots)); }

// The last slot in reach and sight that the boss's herd is hostile to; -1 for none.
int find_victim(LimbBossContext& c, const LimbBossTurn& t, float reach, bool raytrace) {
    int found = -1;
    for (int s = 0; s < slot_limit(c.slots); ++s) {
        const EntityState& e = c.slots.ents[size_t(s)];
        if (!mortal_creature(c, t, s) || limb_length(limb_sub({e.a.x, e.a.y}, t.pos)) >= reach) continue;
        // ex8.y holds the herd one higher than the index herd_relation takes, hence the - 1 on
        // both sides. A relation of 84 is hostile, 85 is not.
        if (herd_relation(t.e.ex8.y - 1, e.ex8.y - 1) >= kHostileBelow) continue;
        // The ray comes last, so it is walked just for creatures that passed the cheaper tests.
        if (raytrace && !limb_line_of_sight(c.view, t.pos.x, t.pos.y, e.a.x, e.a.y)) continue;
        // A later match overwrites an earlier one: with matches in slots 3 and 9, slot 9 is
        // returned whatever their distances.
        found = s;
    }
    return found;
}

// Slot 0 needs no slot_entities entry, as the player is found through world.player. Tag, herd and
// sight are not asked again once an attack is under way.
bool valid_target(const GpuSlots& g, int slot) {
    return is_ent_slot(slot) && !(g.ents[size_t(slot)].st.w & ent_flag::freed) &&
           (slot == 0 || g.slot_entities[size_t(slot)] != 0);
}

// Distance from a point to a creature's box round its position.
float box_distance(const EntityState& e, LimbVec p) {
    // box.x and box.y are the left and right offsets, box.z and box.w the top and bottom ones.
    // Inside the span the 0 wins. For a creature at x 100 with offsets -4 and 4, a foot at 107
    // gives max(-11, 0, 3) = 3, which still counts as a touch under kHitReach if y is within the
    // box.
    const float dx = std::max({e.a.x + e.box.x - p.x, 0.0f, p.x - (e.a.x + e.box.y)});
    const float dy = std::max({e.a.y + e.box.z - p.y, 0.0f, p.y - (e.a.y + e.box.w)});
    return std::hypot(dx, dy);
}

// Every hostile mortal creature whose box the foot touches is hurt once; whether any was.
bool strike(LimbBossContext& c, const LimbBossTurn& t, LimbVec foot) {
    GpuSlots& g = c.slots;
    bool hit = false;
    for (int s = 0; s < slot_limit(g); ++s) {
        EntityState& e = g.ents[size_t(s)];
        if (!mortal_creature(c, t, s) || box_distance(e, foot) > kHitReach) continue;
        const float amount = kMeleeShare * damage_multiplier_of(e, "DAMAGE_MELEE");
        if (g.bleed_on_damage) g.bleed_on_damage(s, amount, e.a.x, e.a.y, 0, 0, 1, 1, 1);
        // Damage is added in thousandths to what x.x already holds, so other damage there is kept:
        // a multiplier of 1 gives 0.5 * 1000 = 500.
        e.x.x += int32_t(std::lround(double(amount) * 1000));
        upload_host_ent(g, s, ent_offset::x, 4);
        e.ex3.z |= kDamageTypeMelee;
        upload_host_ent(g, s, ent_offset::ex3 + ent_offset::lz, 4);
        hit = true;
        if (c.log) {
            const int entity = s == 0 ? g.world.player : g.slot_entities[size_t(s)];
            const EntityRecord* r = g.world.find_entity(entity);
            std::printf("frame %d: limb boss %d strikes slot %d (%s)%c", c.tick, t.entity, s,
                        r && !r->name.empty() ? r->name.c_str() : "query", '\n');
        }
    }
    return hit;
}

}  // namespace

void drive_attacker(LimbBossContext& c, LimbBossTurn& t, size_t i) {
    const EntityDef* def = t.defs[i];
    const auto param = [def](const char* name, double value) {
        return float(template_param(def, "IKLimbAttackerComponent", name, value));
    };
    const float radius = param("radius", 54);
    const float legv = param("leg_velocity_coeff", 15);
    const float len = t.lengths[i];
    LimbState& l = t.s.limbs[i];
    const int victim = find_victim(c, t, param("targeting_radius", 120), param("targeting_raytrace", 1) != 0);
    if (victim < 0) {
        l.target = {t.pos.x - 3, t.pos.y};
    } else {
        const EntityState& v = c.slots.ents[size_t(victim)];
        // The foot reaches 60% of the way, cut to the limb's length: with a length of 40, a victim
        // 50 cells off gives 30, one 100 off gives 40.
        l.target = limb_add(t.pos, limb_shorten(limb_scale(limb_sub({v.a.x, v.a.y}, t.pos), 0.6f), len));
    }

    // This test must come first, since both attack branches index ents with attack_slot.
    if (l.mode != kLimbIdle && !valid_target(c.slots, l.attack_slot)) {
        // The creature went while the limb went for it: the attack is over.
        l.mode = kLimbIdle;
        l.timer = 0;
    } else if (l.mode == kLimbWindUp) {
        const EntityState& v = c.slots.ents[size_t(l.attack_slot)];
        l.timer += kWindUpStep;
        LimbVec d = limb_sub({v.a.x, v.a.y}, t.pos);
        if (limb_length(d) > kGiveUpReach * len) {
            // The timer may keep its value here because a new wind-up zeroes it. The idle block
            // below can start that wind-up in this same tick if a victim is within the radius.
            l.mode = kLimbIdle;
        } else {
            d = limb_shorten(d, len);
            // Jitter of -5 to 5 cells on both axes. The draws come from the shared generator, y
            // before x, so swapping them changes the motion for the same seed.
            const float jy = 10 * limb_draw(c) - 5;
            const float jx = 10 * limb_draw(c) - 5;
            l.target = {t.pos.x + 0.75f * d.x + jx, t.pos.y + 0.75f * d.y + jy};
            if (l.timer > 1) {
                l.timer = 0;
                l.mode = kLimbStrike;
            }
        }
    } else if (l.mode == kLimbStrike) {
        const EntityState& v = c.slots.ents[size_t(l.attack_slot)];
        // The timer is 0 just on the first tick of a strike, because the step is added afterwards;
        // the sound therefore plays once.
        if (l.timer == 0 && c.play_audio) c.play_audio(t.entity, "limb_attack");
        l.timer += kStrikeStep;
        const LimbVec d = limb_shorten(limb_sub({v.a.x, v.a.y}, t.pos), len);
        // The sine swings the reach between 0.6 and 1.1 of the shortened offset, so the foot stabs
        // back and forth through the creature.
        l.target = limb_add(t.pos, limb_scale(d, 0.85f + 0.25f * std::sin(15 * l.timer)));
        // A striking foot moves here and again at the end of the function. At the default
        // coefficient of 15 each step closes a quarter of the gap, so together 1 - 0.75 * 0.75,
        // about 44%. This first step precedes strike so that the hit is tested at the new
        // position.
        l.foot.y += (l.target.y - l.foot.y) * legv / 60;
        l.foot.x += (l.target.x - l.foot.x) * legv / 60;
        if (strike(c, t, l.foot)) {
            l.mode = kLimbIdle;
            if (c.log)
                std::printf("frame %d: limb boss %d: the attacking limb hits at (%.0f, %.0f)%c", c.tick, t.entity,
                            double(l.foot.x), double(l.foot.y), '\n');
        }
        if (l.timer > 1) {
            l.timer = 0;
            l.mode = kLimbIdle;
        }
    }
    // Not an else: a limb that went idle above may wind up again at once.
    if (l.mode == kLimbIdle && victim >= 0) {
        const EntityState& v = c.slots.ents[size_t(victim)];
        if (limb_length(limb_sub({v.a.x, v.a.y}, t.pos)) <= radius) {
            l.timer = 0;
            l.mode = kLimbWindUp;
            l.attack_slot = victim;
        }
    }
    l.foot.x += (l.target.x - l.foot.x) * legv / 60;
    l.foot.y += (l.target.y - l.foot.y) * legv / 60;
}

}  // namespace kr
