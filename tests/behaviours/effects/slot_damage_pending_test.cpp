// The pending damage that damage_slot adds: held in the int32 range, nothing for a damage that is not a number.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "behaviours/slot_damage.h"
#include "gpu_slots_fixture.h"

namespace kr {
namespace {

TEST(SlotDamage, PendingDamageSaturatesAndIgnoresNonFiniteDamage) {
    test::SlotsFixture fx;
    const int slot = fx.add(test::record_of_kind(EntityKind::walker));
    struct Case {
        double damage;
        int32_t pending;
    };
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    for (const Case& c : {Case{std::nan(""), 5}, Case{INFINITY, 5}, Case{3e6, kMax}, Case{-3e6, kMin},
                          Case{1.5, 1505}, Case{-0.004, 1}}) {
        fx.host[size_t(slot)].x.x = 5;
        damage_slot(fx.slots, slot, c.damage);
        EXPECT_EQ(fx.host[size_t(slot)].x.x, c.pending) << c.damage;
    }
}

}  // namespace
}  // namespace kr
