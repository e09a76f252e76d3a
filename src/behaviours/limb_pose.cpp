// A limb's pose: a two-segment leg from the body to the foot, the knee where
// two circles of a quarter limb length round the thigh's and the shin's
// midpoints meet (blended between the two solutions as the foot crosses under
// the body), or at the middle of a leg stretched beyond its length. Each
// segment record gets its start, angle and stretch; its flags only change
// when the limb is disarmed or armed again.
#include <algorithm>
#include <cmath>

#include "behaviours/ai_readers.h"
#include "behaviours/limb_boss_parts.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

constexpr float kBendRate = 10.0f / 60;
constexpr float kLeastScale = 0.05f;

void put_segment(GpuSlots& g, int slot, LimbVec start, float angle, float scale, int32_t flags) {
    EntityState& e = g.ents[size_t(slot)];
    if (e.a.x != start.x || e.a.y != start.y) {
        e.a.x = start.x;
        e.a.y = start.y;
        upload_host_ent(g, slot, ent_offset::a, 8);
    }
    if (e.ex7.x != angle || e.ex7.y != scale) {
        e.ex7.x = angle;
        e.ex7.y = scale;
        upload_host_ent(g, slot, ent_offset::ex7, 8);
    }
    if (e.st.w != flags) {
        e.st.w = flags;
        upload_host_ent(g, slot, ent_offset::st + ent_offset::lw, 4);
    }
}

}  // namespace

void pose_limb(LimbBossContext& c, LimbBossTurn& t, size_t i, bool disarmed) {
    LimbState& l = t.s.limbs[i];
    const LimbDef& group = t.groups[i];
    const LimbVec h = t.pos, f = l.foot;
    const LimbVec m = limb_scale(limb_add(h, f), 0.5f);
    const LimbVec a = limb_scale(limb_add(m, h), 0.5f), b = limb_scale(limb_add(m, f), 0.5f);
    const float r = t.lengths[i] / 4;
    const float d = limb_length(limb_sub(b, a));
    int solutions = 0;
    LimbVec k1, k2;
    if (d > 0 && d <= 2 * r) {
        const float half = d / 2;
        const float s = std::sqrt(std::max(0.0f, r * r - half * half));
        const LimbVec mid = limb_add(a, limb_scale(limb_sub(b, a), half / d));
        const float ox = (b.y - a.y) * s / d, oy = (b.x - a.x) * s / d;
        k1 = {mid.x + ox, mid.y - oy};
        k2 = {mid.x - ox, mid.y + oy};
        solutions = d == 2 * r ? 1 : 2;
    }
    LimbVec knee = m;
    float goal = 0;
    if (solutions == 2 && f.x < h.x) {
        knee = k2;
        goal = 1;
    } else if (solutions > 0) {
        knee = k1;
    }
    l.bend += (goal - l.bend) * kBendRate;
    if (solutions == 2) knee = limb_add(k1, limb_scale(limb_sub(k2, k1), l.bend));

    const float thigh_extra = float(template_param(t.defs[i], "IKLimbComponent", "thigh_extra_lenght", 2));
    const int32_t flags = disarmed ? ent_flag::not_self_moving | ent_flag::freed : ent_flag::not_self_moving;
    for (int j = 0; j < group.count; ++j) {
        const int slot = group.first + j;
        if (!is_ent_slot(slot)) break;
        const LimbVec start = j == 0 ? h : knee, end = j == 0 ? knee : f;
        const LimbVec span = limb_sub(end, start);
        const float angle = std::atan2(span.y, span.x);
        const int width = size_t(j) < group.widths.size() ? group.widths[size_t(j)] : 0;
        const float w = width > 0 ? float(width) : 1;
        const float scale = j == 0 ? (limb_length(span) + thigh_extra) / w : j == 1 ? limb_length(span) / w : 1;
        put_segment(c.slots, slot, start, angle, std::max(scale, kLeastScale), flags);
    }
}

}  // namespace kr
