// An IKLimbWalkerComponent limb of a boss without an animator: an attached
// foot keeps its hold while the ground is within reach; a loose one searches
// footholds ahead of the move in a widening fan (a hit on the last try does
// not count, nor one too near another attached foot), and now and then
// swings forward when none is found. The foot then steps towards its target.
#include <cmath>

#include "behaviours/ai_readers.h"
#include "behaviours/limb_boss_parts.h"

namespace kr {

namespace {

constexpr float kSwingMove = 0.01f;  // a body that moved less does not swing a loose foot
constexpr uint32_t kSwingOdds = 11;

LimbVec rotated(LimbVec v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

bool spread_from_others(const LimbBossTurn& t, size_t self, LimbVec hit, float min_spread) {
    for (size_t j = 0; j < t.s.limbs.size(); ++j)
        if (j != self && t.s.limbs[j].mode == kLimbAttached &&
            limb_length(limb_sub(t.s.limbs[j].target, hit)) < min_spread)
            return false;
    return true;
}

}  // namespace

void drive_walker(LimbBossContext& c, LimbBossTurn& t, size_t i) {
    const EntityDef* def = t.defs[i];
    const auto param = [def](const char* name, double value) {
        return float(template_param(def, "IKLimbWalkerComponent", name, value));
    };
    const float rayk = param("ground_attachment_ray_length_coeff", 1.15);
    const float max_angle = param("ground_attachment_max_angle", 0.8);
    const int tries = int(param("ground_attachment_max_tries", 10));
    const float min_spread = param("ground_attachment_min_spread", 16);
    const float legv = param("leg_velocity_coeff", 15);
    const float len = t.lengths[i];
    LimbState& l = t.s.limbs[i];
    const LimbVec move = limb_sub(t.pos, l.prev_body);
    const LimbVec dir = limb_unit(move);

    bool held = false;
    if (l.mode == kLimbAttached) {
        const LimbVec end = limb_add(t.pos, limb_scale(limb_shorten(limb_sub(l.target, t.pos), len), rayk));
        float hx = 0, hy = 0;
        if (raycast_solid(c.view, t.pos.x, t.pos.y, end.x, end.y, hx, hy) &&
            limb_length(limb_sub({hx, hy}, t.pos)) <= rayk * len) {
            held = true;
            l.target = {hx, hy};
        }
    }
    if (!held) {
        float spread = 0.2f * limb_draw(c);
        const float growth = tries < 1 ? 0 : (max_angle - spread) / float(tries);
        for (int k = 0; k < tries && !held; ++k, spread += growth) {
            const float angle = (2 * limb_draw(c) - 1) * spread;
            const LimbVec end = limb_add(t.pos, limb_scale(rotated(dir, angle), len));
            float hx = 0, hy = 0;
            if (!raycast_solid(c.view, t.pos.x, t.pos.y, end.x, end.y, hx, hy) || k == tries - 1) continue;
            if (!spread_from_others(t, i, {hx, hy}, min_spread)) continue;
            l.mode = kLimbAttached;
            l.target = {hx, hy};
            held = true;
        }
    }
    if (!held) {
        l.mode = 0;
        if (c.rng() % kSwingOdds == 0 && limb_length(move) > kSwingMove)
            l.target = limb_add(t.pos, limb_scale(rotated(dir, (2 * limb_draw(c) - 1) * max_angle), len));
    }
    l.foot = limb_add(l.foot, limb_scale(limb_sub(l.target, l.foot), legv / 60));
    l.prev_body = t.pos;
}

}  // namespace kr
