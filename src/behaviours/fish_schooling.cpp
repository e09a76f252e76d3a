// Fish that wish to be in a flock turn their heading towards the school
// round them: along its mean velocity, towards its middle and away from mates
// crowding them, the more the calmer they are.
#include <algorithm>
#include <cmath>

#include "behaviours/field_writes.h"
#include "behaviours/fish_parts.h"

namespace kr {

namespace {

constexpr int kWishEvery = 300;      // ticks between two choices of the flock wish
constexpr uint32_t kWishPercent = 71;
constexpr float kSchoolReach = 64;   // mates nearer than this school together
constexpr float kCrowdReach = 8;     // mates nearer than this push apart
constexpr float kSeparation = 1.2f;  // weight of the push apart

void choose_flock_wish(FishContext& c, FieldMap& f) {
    if (c.tick < field_number_or(f, "mNextFrameCheckFlockWants", -1)) return;
    put_field_int(f, "mNextFrameCheckFlockWants", c.tick + kWishEvery);
    put_field_flag(f, "mWantsToBeInFlock", c.rng() % 100 < kWishPercent);
}

}  // namespace

void school(FishContext& c, const FishTick& tick, FishTurn& t) {
    FieldMap& f = t.f;
    choose_flock_wish(c, f);
    if (!t.in_liquid || !t.has_dir || field_number_or(f, "flock", 1) == 0 ||
        field_number_or(f, "mWantsToBeInFlock", 1) == 0)
        return;
    int n = 0;
    float vx = 0, vy = 0, sx = 0, sy = 0, px = 0, py = 0;
    bool crowded = false;
    for (const FishMate& m : tick.fish) {
        if (m.slot == t.slot) continue;
        const float dx = m.x - t.x, dy = m.y - t.y, d2 = dx * dx + dy * dy;
        if (d2 >= kSchoolReach * kSchoolReach) continue;
        ++n;
        vx += m.vx;
        vy += m.vy;
        sx += m.x;
        sy += m.y;
        if (d2 < kCrowdReach * kCrowdReach) {
            px -= dx;
            py -= dy;
            crowded = true;
        }
    }
    if (n == 0) return;
    normalize_vec2(vx, vy);
    float cx = sx / float(n) - t.x, cy = sy / float(n) - t.y;
    normalize_vec2(cx, cy);
    if (crowded) normalize_vec2(px, py);
    float fx = vx + kSeparation * px + cx, fy = vy + kSeparation * py + cy;
    if (normalize_vec2(fx, fy) == 0) {
        fx = t.dir_x;
        fy = t.dir_y;
    }
    const float calm = 1 - std::min(1.0f, float(t.scared) / float(kFishFrightTicks));
    const float wave = 1 + 0.5f * std::sin(float(c.tick) * 0.5f / 60 + float(t.slot) * 0.05f);
    const float blend = std::min(calm, wave);
    t.dir_x += (fx - t.dir_x) * blend;
    t.dir_y += (fy - t.dir_y) * blend;
}

}  // namespace kr
