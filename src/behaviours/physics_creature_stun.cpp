// A physics creature hit by damage may fall inert for a while: its
// PhysicsAIComponent's deactivation chance and times decide.
#include <algorithm>
#include <cstdint>
#include <string>

#include "behaviours/physics_creature_parts.h"
#include "behaviours/physics_creature_state.h"
#include "entities/entity_state.h"
#include "entities/runtime_routines.h"

namespace kr {

namespace {
constexpr float kHpUnknown = -1e8f;    // a last hp at or below this is not known yet
constexpr double kHitAtLeast = 0.000001;  // an hp drop above this is a hit
}  // namespace

bool stunned_physics_creature(PhysicsCreatureContext& c, PhysicsCreatureTurn& t) {
    FieldMap& f = t.pai;
    const float hp = t.e.hp.x;
    if (t.s.last_hp > kHpUnknown && double(hp) < double(t.s.last_hp) - kHitAtLeast) {
        const uint32_t r = c.rng();
        if (field_number_or(f, "damage_deactivation_probability", 80) > double(r % 100)) {
            const int64_t lo = truncate_to_int(field_number_or(f, "damage_deactivation_time_min", 30));
            const int64_t hi =
                std::max(lo, int64_t(truncate_to_int(field_number_or(f, "damage_deactivation_time_max", 60))));
            const uint32_t r2 = c.rng();
            const int64_t until = lo + c.tick + int64_t(uint64_t(r2) % uint64_t(hi - lo + 1));
            f["mNextFrameActive"] = std::to_string(truncate_to_int(double(until)));
        }
    }
    t.s.last_hp = hp;
    return c.tick < field_number_or(f, "mNextFrameActive", 0);
}

}  // namespace kr
