// A fish in liquid looks for its next swim target: the old one while it is
// still ahead through liquid, else points drawn along its old heading, mostly
// level left or right, away from a predator, or near a fish of its school,
// taken only when the line to them is all liquid.
#include <cmath>
#include <numbers>

#include "behaviours/field_writes.h"
#include "behaviours/fish_parts.h"
#include "lua/random_unit.h"

namespace kr {

namespace {

constexpr double kArrived = 2.828427;  // a target nearer than this is reached
constexpr int kCalmTries = 1, kScaredTries = 8;
constexpr int kKeptFailures = 10;       // failed searches after which an old direction is given up
constexpr float kSchoolReach = 48;      // a school mate nearer than this may give the point
constexpr double kSchoolScatter = 8;    // cells round the mate's position

// Whether the line to the point is all liquid. A point that is no number or lies beyond any window (a field's
// bad text) is out of reach, before the walker would count its samples.
bool reachable(const FishContext& c, const FishTurn& t, double x, double y) {
    constexpr double kFar = 1 << 20;
    if (!(std::abs(x - t.x) < kFar && std::abs(y - t.y) < kFar)) return false;
    return line_all_liquid(c.view, t.x, t.y, float(x), float(y));
}

// The heading of one try.
double draw_angle(FishContext& c, const FishTurn& t, bool keep, double tvx, double tvy) {
    constexpr double two_pi = 6.2831853;
    if (t.scared >= 1) return std::atan2(t.y - t.py, t.x - t.px) + (random_unit(c.rng) * 1.2 - 0.6);
    if (keep && (tvx != 0 || tvy != 0)) return std::atan2(tvy, tvx) + (random_unit(c.rng) * 0.62831855 - 0.31415927);
    if (c.rng() % 100 > 74) return random_unit(c.rng) * two_pi;
    const double side = c.rng() % 100 > 49 ? std::numbers::pi : 0.0;
    return side + (random_unit(c.rng) * two_pi - 3.1415927) * 0.05;
}

// The nearest mate within reach, each nearer one moving the point round itself.
void near_school_mate(FishContext& c, const FishTick& tick, const FishTurn& t, double& cx, double& cy) {
    float best = kSchoolReach * kSchoolReach;  // squared, as the distances
    for (const FishMate& m : tick.fish) {
        if (m.slot == t.slot) continue;
        const float dx = m.x - t.x, dy = m.y - t.y, d2 = dx * dx + dy * dy;
        if (d2 >= best) continue;
        best = d2;
        cx = m.x + (random_unit(c.rng) * kSchoolScatter - kSchoolScatter / 2);
        cy = m.y + (random_unit(c.rng) * kSchoolScatter - kSchoolScatter / 2);
    }
}

}  // namespace

void search_swim_target(FishContext& c, const FishTick& tick, FishTurn& t) {
    FieldMap& f = t.f;
    if (t.has_dir && std::hypot(double(t.tx) - t.x, double(t.ty) - t.y) >= kArrived && reachable(c, t, t.tx, t.ty))
        return;
    const bool keep = t.has_dir && !t.threatened;
    const double tvx = field_number_or(f, "mTargetVec.x", 0), tvy = field_number_or(f, "mTargetVec.y", 0);
    t.has_dir = false;
    const bool calm = t.scared < 1;
    const int tries = calm ? kCalmTries : kScaredTries;
    const double lo = field_number_or(f, "move_check_range_min", 16), hi = field_number_or(f, "move_check_range_max", 64);
    const bool flock = field_number_or(f, "flock", 1) != 0;
    for (int i = 0; i < tries && !t.has_dir; ++i) {
        const double a = draw_angle(c, t, keep, tvx, tvy);
        const double d = lo + random_unit(c.rng) * (hi - lo);
        double cx = t.x + std::cos(a) * d, cy = t.y + std::sin(a) * d;
        if (calm && flock && c.rng() % 3 == 0) near_school_mate(c, tick, t, cx, cy);
        if (!reachable(c, t, cx, cy)) continue;
        t.tx = float(cx);
        t.ty = float(cy);
        t.has_dir = true;
        put_field_float(f, "mTargetVec.x", cx - t.x);
        put_field_float(f, "mTargetVec.y", cy - t.y);
        put_field_int(f, "mNumFailedTargetSearches", 0);
    }
    if (t.has_dir) return;
    const long long failures = (long long)field_number_or(f, "mNumFailedTargetSearches", 0) + 1;
    put_field_int(f, "mNumFailedTargetSearches", failures);
    if (failures <= kKeptFailures && keep) t.has_dir = true;
}

}  // namespace kr
