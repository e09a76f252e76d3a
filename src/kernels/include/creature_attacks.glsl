#ifndef KR_CREATURE_ATTACKS_GLSL
#define KR_CREATURE_ATTACKS_GLSL
// The entities kernel's second pass: the attacks of the creatures the host
// does not steer (their melee lane ex.z and ranged row rg.x as spawned) on a
// player of another herd. One group of 64 lanes walks the slots in runs, each
// lane its own run, so every slot's record is written by one lane alone.
// Melee strikes when (tick + slot) mod 30 is 0 within ai.z cells, ai.w times
// the player's melee multiplier into its pending damage; the player's hit
// word, attacker code and control word kCtrlAttackHits take the sums once.
// A ranged attack when (tick + slot) mod rg.y is 0, with the player rg.z to
// rg.w away inside the detection box ai.x by ai.y, appends a creature-attack
// pair to the host's events; pairs go in slot order whatever order the lanes
// run in. Each attack adds 1 to the attacker's x.z. Include after
// bind/ents.glsl, bind/ctrl.glsl, bind/fxXev.glsl and lane_order.glsl.
#include "entity_state.glsl"

// pass_ values of the entities kernel (gpu/recording.h: kEntityPasses).
const int kEntitiesMovePass = 0;
const int kEntitiesAttackPass = 1;

const int kCreatureMeleeEvery = 30;  // ticks between two strikes of one creature
const uint kCreatureShotTeam = 2u;   // the creatures' side in a shot's team bits

shared uint s_attack_pairs[64];
shared uint s_attack_base;
shared int s_melee_damage;
shared uint s_melee_hits;
shared int s_melee_last;

// The attacker code of a hit: the tick in bits 12 to 31, the slot + 1 below.
int attacker_code(int tick, uint slot) { return int((uint(tick) & 0xFFFFFu) << 12 | (slot + 1u)); }

// What the attacks need of the player's record.
struct AttackTarget {
    vec2 pos;
    int herd;            // ex8.y
    float melee_factor;  // ex9.w
};

bool unsteered_attacker(uint k, AttackTarget p)
{
    ivec4 st = ents[k].st;
    return (st.x == kEntWalker || st.x == kEntFlyer) && (st.w & (kEntFreed | kEntSpecial)) == 0 &&
           ents[k].ex8.y != p.herd;
}

bool melee_due(uint k, AttackTarget p, int tick)
{
    return ents[k].ex.z != 0.0 && (tick + int(k)) % kCreatureMeleeEvery == 0 &&
           distance(ents[k].a.xy, p.pos) <= ents[k].ai.z;
}

bool ranged_due(uint k, AttackTarget p, int tick)
{
    ivec4 rg = ents[k].rg;
    if (rg.x < 0 || rg.y <= 0 || (tick + int(k)) % rg.y != 0)
        return false;
    vec2 d = p.pos - ents[k].a.xy;
    float r = length(d);
    return r >= float(rg.z) && r <= float(rg.w) && abs(d.x) <= ents[k].ai.x && abs(d.y) <= ents[k].ai.y;
}

void write_attack_pair(uint at, uint k, AttackTarget p)
{
    vec2 from = ents[k].a.xy + vec2(0.0, float(ents[k].rg2.z));
    vec2 d = p.pos - from;
    float aim = atan(d.y, d.x);
    xev[at] = vec4(from, kXevScriptShot, float(ents[k].rg.x + 1));
    xev[at + 1u] = vec4(aim, ents[k].ex2.x, aim, float((kCreatureShotTeam << kXevTeamShift) | (k + 1u)));
}

void creature_attacks()
{
    if (gl_WorkGroupID.x != 0u)
        return;
    uint lane = in_lane_order(gl_LocalInvocationIndex, 64u);
    uint n = min(ctrl[kCtrlEntitySlots], kEntitySlots);
    int tick = pc.frame;
    if (gl_LocalInvocationIndex == 0u) {
        s_attack_base = xevCount;
        s_melee_damage = 0;
        s_melee_hits = 0u;
        s_melee_last = -1;
    }
    barrier();
    bool target = n > 1u && ctrl[kCtrlPlayerPresent] == 1u && (ents[0].st.w & kEntFreed) == 0;
    AttackTarget p = AttackTarget(ents[0].a.xy, ents[0].ex8.y, ents[0].ex9.w);
    uint run = (n + 63u) / 64u;
    uint first = min(lane * run, n), last = min(first + run, n);
    uint pairs = 0u;
    for (uint k = max(first, 1u); target && k < last; ++k) {
        if (!unsteered_attacker(k, p))
            continue;
        if (melee_due(k, p, tick)) {
            atomicAdd(s_melee_damage, int(round(ents[k].ai.w * p.melee_factor * 1000.0)));
            atomicAdd(s_melee_hits, 1u);
            atomicMax(s_melee_last, int(k));
            ents[k].x.z += 1;
        }
        if (ranged_due(k, p, tick))
            ++pairs;
    }
    s_attack_pairs[lane] = pairs;
    barrier();
    uint at = s_attack_base, total = 0u;
    for (uint j = 0u; j < 64u; ++j) {
        total += s_attack_pairs[j];
        if (j < lane)
            at += 2u * s_attack_pairs[j];
    }
    for (uint k = max(first, 1u); pairs > 0u && k < last; ++k) {
        if (!unsteered_attacker(k, p) || !ranged_due(k, p, tick))
            continue;
        if (at + 2u > kProjectileEventsMax)
            break;
        write_attack_pair(at, k, p);
        ents[k].x.z += 1;
        at += 2u;
    }
    memoryBarrierBuffer();
    barrier();
    if (gl_LocalInvocationIndex != 0u)
        return;
    uint room = s_attack_base < kProjectileEventsMax ? (kProjectileEventsMax - s_attack_base) / 2u : 0u;
    xevCount = s_attack_base + 2u * min(total, room);
    if (s_melee_hits == 0u)
        return;
    ents[0].x.x += s_melee_damage;
    ents[0].ex3.z |= kDamageTypeMelee;
    ents[0].ex8.w = attacker_code(tick, uint(s_melee_last));
    ctrl[kCtrlAttackHits] = uint(int(ctrl[kCtrlAttackHits]) + int(s_melee_hits));
}
#endif
