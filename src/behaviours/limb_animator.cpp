// The IKLimbsAnimatorComponent: a limp boss's feet swing and fall within
// reach of the body; otherwise, on two ticks of three (staggered by the
// entity id), each foot tests its ground, the limb to lift is chosen in four
// passes (over-stretched, too close to another, under the body, behind the
// move), future footholds of it are sampled round the body and rated for
// balance, and the feet step towards their targets.
#include <cmath>
#include <numbers>

#include "behaviours/ai_readers.h"
#include "behaviours/field_writes.h"
#include "behaviours/limb_boss_parts.h"
#include "entities/gpu_entity_table.h"

namespace kr {

namespace {

constexpr float kFall = 0.08333334f;  // a limp foot's gravity a tick
// Lies far below any slack or direction score, so the first limb that qualifies wins.
constexpr float kNoScore = -1000000;
// A sampled configuration must rate above this to replace the present targets.
constexpr float kSmallestValue = 1.1754944e-38f;
constexpr float kAttachGap = 2;  // a foot this near its target has reached it

// Tuning read from the animator's fields on every call. rayk stretches the ground ray beyond the
// limb's length, and legv is the share of the remaining gap a foot covers per second.
struct Gait {
    float rayk, legv, large_move_penalty, no_ground_penalty;
    int samples;
};

// +1 for every target ahead of the move, -1 for every other.
int balance_of(const std::vector<LimbVec>& targets, LimbVec pos, LimbVec dir) {
    // The result runs from minus to plus the number of limbs: three of four targets ahead give 2.
    // A target exactly square to the move counts as behind.
    int count = 0;
    for (const LimbVec& target : targets) count += limb_dot(dir, limb_unit(limb_sub(target, pos))) > 0 ? 1 : -1;
    return count;
}

void hang_limp(LimbBossTurn& t) {
    for (size_t i = 0; i < t.s.limbs.size(); ++i) {
        LimbState& l = t.s.limbs[i];
        // Later limbs swing less freely: limb 0 keeps 0.9 of its motion per tick, limb 5 keeps
        // 0.8.
        const float k = 0.9f - 0.02f * float(i);
        LimbVec foot{l.foot.x + (l.foot.x - l.prev_foot.x) * k, l.foot.y + (l.foot.y - l.prev_foot.y + kFall) * k};
        // The foot's speed is the difference between its last two places, so the old place has to
        // be saved before the foot is overwritten.
        l.prev_foot = l.foot;
        const LimbVec reach = limb_sub(foot, t.pos);
        // A foot beyond reach is pulled back onto the circle round the body, and that pull becomes
        // part of its motion next tick.
        if (limb_length(reach) > t.lengths[i]) foot = limb_add(t.pos, limb_scale(limb_unit(reach), t.lengths[i]));
        l.foot = l.target = foot;
    }
}

// Casts a ray from the body towards each target. With the default factor 1.15, a limb of length 20
// stretched fully is tested up to 23. A hit within reach becomes the target; after a miss the old
// target stays.
void test_ground(LimbBossContext& c, LimbBossTurn& t, const Gait& g) {
    for (size_t i = 0; i < t.s.limbs.size(); ++i) {
        LimbState& l = t.s.limbs[i];
        const LimbVec d = limb_shorten(limb_sub(l.target, t.pos), t.lengths[i]);
        const LimbVec end = limb_add(t.pos, limb_scale(d, g.rayk));
        float hx = 0, hy = 0;
        l.on_ground = raycast_solid(c.view, t.pos.x, t.pos.y, end.x, end.y, hx, hy) &&
                      limb_length(limb_sub({hx, hy}, t.pos)) <= g.rayk * t.lengths[i];
        if (l.on_ground) l.target = {hx, hy < 0 ? hy + 1 : hy};
    }
}

// The limb to lift, -1 for none.
int choose_lift(LimbBossTurn& t, LimbVec dir, bool imbalanced) {
    // One score runs through all passes. The second and fourth only run while no limb is chosen,
    // but the third can replace an earlier choice: a slack of -1 loses to a foot 2 from the body,
    // which scores 0.5.
    const std::vector<LimbState>& limbs = t.s.limbs;
    const size_t n = limbs.size();
    int best = -1;
    float score = kNoScore;
    for (size_t i = 0; i < n; ++i) {
        const float slack = limb_length(limb_sub(limbs[i].target, t.pos)) - t.lengths[i];
        // A grounded limb is lifted only when stretched to its full length or more. One off the
        // ground qualifies from 90 percent of its length, unless the stance is unbalanced.
        const bool eligible = (!limbs[i].on_ground || slack >= 0) && (!imbalanced || slack >= 0);
        if (eligible && slack >= -0.1f * t.lengths[i] && slack > score) {
            best = int(i);
            score = slack;
        }
    }
    if (best < 0)
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) {
                const float dist = limb_length(limb_sub(limbs[i].target, limbs[j].target));
                // The closest pair scores highest, and testing i != j first avoids dividing by a
                // limb's zero distance to itself.
                if (i != j && dist < 0.3f * t.lengths[i] && 1 / dist > score) {
                    best = int(i);
                    score = 1 / dist;
                }
            }
    for (size_t i = 0; i < n; ++i) {
        const float dist = limb_length(limb_sub(limbs[i].target, t.pos));
        const float under = dist <= 0.2f * t.lengths[i] ? 1 / dist : kNoScore;
        if (under > score) {
            best = int(i);
            score = under;
        }
    }
    if (best < 0)
        for (size_t i = 0; i < n; ++i) {
            const LimbVec to = limb_sub(limbs[i].target, t.pos);
            const float behind = -limb_dot(dir, limb_unit(to));
            // With the score still at its lowest, a limb ahead of the move can also be taken if no
            // stretched limb lies behind.
            if (behind > score && limb_length(to) > 0.8f * t.lengths[i]) {
                best = int(i);
                score = behind;
            }
        }
    return best;
}

// Footholds of limb b sampled round the body; the best rated configuration's targets.
void sample_footholds(LimbBossContext& c, LimbBossTurn& t, const Gait& g, size_t b, LimbVec dir,
                      std::vector<LimbVec>& targets) {
    // Kept apart because targets is overwritten by each better sample, while move distances must
    // be measured from the starting stance.
    const std::vector<LimbVec> current = targets;
    const size_t n = targets.size();
    const float two_pi = 2 * std::numbers::pi_v<float>;
    // Samples are spread evenly with a little jitter. Ten samples lie 36 degrees apart and shift
    // by up to 12, so neighbours keep their order.
    const float step = two_pi / float(g.samples), spread = 0.333f * step;
    float best = kSmallestValue;
    float a = limb_draw(c) * two_pi;
    std::vector<LimbVec> candidate = current;
    for (int k = 0; k < g.samples; ++k, a += step) {
        const float angle = a + (2 * limb_draw(c) - 1) * spread;
        const LimbVec ray{std::cos(angle), std::sin(angle)};
        const LimbVec end = limb_add(t.pos, limb_scale(ray, t.lengths[b] * g.rayk));
        float hx = 0, hy = 0;
        const bool hit = raycast_solid(c.view, t.pos.x, t.pos.y, end.x, end.y, hx, hy);
        // Without ground the foot reaches into the air, at 75 to 100 percent of the limb's length.
        candidate[b] = hit ? LimbVec{hx, hy} : limb_add(t.pos, limb_scale(ray, t.lengths[b] * (0.75f + 0.25f * limb_draw(c))));
        LimbVec sum{};
        bool large = false;
        for (size_t i = 0; i < n; ++i) {
            // Feet spread evenly round the body cancel out, so a short sum means good support and
            // rates higher.
            sum = limb_add(sum, limb_sub(candidate[i], t.pos));
            large = large || limb_length(limb_sub(candidate[i], current[i])) > 0.5f * t.lengths[i];
        }
        const float penalty = large ? g.large_move_penalty : 1;
        // With six limbs the limit is 1.2, so only an even split of three ahead and three behind
        // escapes the factor 0.1.
        const float balanced = std::abs(float(balance_of(candidate, t.pos, dir))) > 0.2f * float(n) ? 0.1f : 1;
        // A grounded, balanced sample with a sum of length 5 rates 0.2; a large move at the
        // default penalty of 0.25 lowers that to 0.05.
        const float value = penalty * balanced * (1 / limb_length(sum)) * (hit ? 1 : g.no_ground_penalty);
        if (value > best) {
            best = value;
            targets = candidate;
            t.s.limbs[b].on_ground = hit;
        }
    }
}

void step_gait(LimbBossContext& c, LimbBossTurn& t, const Gait& g, LimbVec move, LimbVec dir) {
    std::vector<LimbState>& limbs = t.s.limbs;
    const size_t n = limbs.size();
    std::vector<LimbVec> old(n);
    // Saved before test_ground changes the targets, because the feet step towards the old ones
    // this tick.
    for (size_t i = 0; i < n; ++i) old[i] = limbs[i].target;
    test_ground(c, t, g);
    bool imbalanced = false;
    // Balance only matters once the body has moved by more than 1 since the previous call.
    if (limb_length(move) > 1) {
        std::vector<LimbVec> targets(n);
        for (size_t i = 0; i < n; ++i) targets[i] = limbs[i].target;
        imbalanced = std::abs(float(balance_of(targets, t.pos, dir))) > 0.25f * float(n);
    }
    const int b = choose_lift(t, dir, imbalanced);
    std::vector<LimbVec> targets(n);
    for (size_t i = 0; i < n; ++i) targets[i] = limbs[i].target;
    if (b >= 0 && g.samples > 0) sample_footholds(c, t, g, size_t(b), dir, targets);
    for (size_t i = 0; i < n; ++i) {
        LimbState& l = limbs[i];
        // An attacker limb that is not idle is not stepped by the gait.
        if (t.groups[i].attacker && l.mode != kLimbIdle) continue;
        const LimbVec gap = limb_sub(old[i], l.foot);
        l.target = targets[i];
        // At the default velocity of 15 a foot covers a quarter of its gap per step, so a gap of 8
        // moves it by 2.
        l.foot = limb_add(l.foot, limb_scale(gap, g.legv / 60));
        // Requiring a wide gap before the step keeps the sound from repeating while a foot rests
        // on its target.
        if (limb_length(gap) > kAttachGap && limb_length(limb_sub(l.target, l.foot)) <= kAttachGap && c.play_audio)
            c.play_audio(t.entity, "limb_attach");
    }
}

}  // namespace

void animate_limbs(LimbBossContext& c, LimbBossTurn& t, FieldMap& animator) {
    const LimbVec move = limb_sub(t.pos, t.s.prev);
    const LimbVec dir = limb_unit(move);
    // Updated on every call, including those that skip the gait, so move covers the distance since
    // the previous call only.
    t.s.prev = t.pos;
    const Gait g{float(field_number_or(animator, "ground_attachment_ray_length_coeff", 1.15)),
                 float(field_number_or(animator, "leg_velocity_coeff", 15)),
                 float(field_number_or(animator, "large_movement_penalty_coeff", 0.25)),
                 float(field_number_or(animator, "no_ground_attachment_penalty_coeff", 0.75)),
                 int(field_number_or(animator, "future_state_samples", 10))};
    // Entity 7 skips the gait on ticks 2, 5 and 8, when tick plus id is divisible by 3.
    if (field_number_or(animator, "is_limp", 0) != 0)
        hang_limp(t);
    else if ((c.tick + t.entity) % 3 != 0)
        step_gait(c, t, g, move, dir);
    // Limp and skipped ticks do not test the ground, so the flag then repeats the last gait's
    // result.
    bool grounded = false;
    for (const LimbState& l : t.s.limbs) grounded = grounded || l.on_ground;
    put_field_flag(animator, "mHasGroundAttachmentOnAnyLeg", grounded);
}

}  // namespace kr
