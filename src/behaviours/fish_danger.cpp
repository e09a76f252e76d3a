// What makes a fish drop its swim direction: a predator near it, which also
// frightens it for a while, and having moved less than two cells since the
// last stuck test.
#include <algorithm>
#include <cmath>

#include "behaviours/field_writes.h"
#include "behaviours/fish_parts.h"

namespace kr {

namespace {

constexpr float kPredatorReach = 50;
constexpr int kStuckTestEvery = 60;
constexpr float kStuckSpan = 2;

void spot_predator(const FishTick& tick, FishTurn& t) {
    const int herd = t.e.ex8.y;
    for (const FishThreat& p : tick.threats) {
        const float dx = p.x - t.x, dy = p.y - t.y;
        if (p.slot == t.slot || p.herd == herd || dx * dx + dy * dy >= kPredatorReach * kPredatorReach) continue;
        t.threatened = true;
        t.px = p.x;
        t.py = p.y;
        return;
    }
}

// The extremes of the two positions at this test and the last; too close together drop the direction.
void test_stuck(FishContext& c, FishTurn& t) {
    FieldMap& f = t.f;
    if (c.tick < field_number_or(f, "mNextFrameCheckAreWeStuck", -1)) return;
    const double min_x = std::min<double>(field_number_or(f, "mLastFramesMovementAreaMin.x", t.x), t.x);
    const double max_x = std::max<double>(field_number_or(f, "mLastFramesMovementAreaMax.x", t.x), t.x);
    const double min_y = std::min<double>(field_number_or(f, "mLastFramesMovementAreaMin.y", t.y), t.y);
    const double max_y = std::max<double>(field_number_or(f, "mLastFramesMovementAreaMax.y", t.y), t.y);
    if (std::max(max_x - min_x, max_y - min_y) < kStuckSpan) t.has_dir = false;
    put_field_float(f, "mLastFramesMovementAreaMin.x", t.x);
    put_field_float(f, "mLastFramesMovementAreaMax.x", t.x);
    put_field_float(f, "mLastFramesMovementAreaMin.y", t.y);
    put_field_float(f, "mLastFramesMovementAreaMax.y", t.y);
    put_field_int(f, "mNextFrameCheckAreWeStuck", c.tick + kStuckTestEvery);
}

}  // namespace

void watch_for_danger(FishContext& c, const FishTick& tick, FishTurn& t) {
    if (field_number_or(t.f, "avoid_predators", 1) != 0) spot_predator(tick, t);
    if (t.threatened && t.scared < 1) {
        t.scared = kFishFrightTicks;
        t.has_dir = false;
    }
    test_stuck(c, t);
}

}  // namespace kr
