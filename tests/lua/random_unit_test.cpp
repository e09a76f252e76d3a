#include <gtest/gtest.h>

#include <random>

#include "lua/random_unit.h"

namespace kr {
namespace {

TEST(RandomUnit, Uses53BitsAndStaysBelowOne) {
    EXPECT_EQ(random_unit_from_draws(0xFFFFFFFF, 0xFFFFFFFF), 1.0 - 0x1.0p-53);
    EXPECT_EQ(random_unit_from_draws(0, 0), 0.0);
    EXPECT_EQ(random_unit_from_draws(0x800, 0), 0x1.0p-53);  // bit 11 of a is the lowest bit
    EXPECT_EQ(random_unit_from_draws(0x7FF, 0), 0.0);        // the low 11 bits of a are dropped
    EXPECT_EQ(random_unit_from_draws(0, 0x80000000), 0.5);

    std::mt19937 engine(99), copy(99);
    for (int i = 0; i < 1000; ++i) {
        const uint32_t a = copy(), b = copy();
        const double v = random_unit(engine);
        EXPECT_EQ(v, random_unit_from_draws(a, b));
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 1.0);
    }
}

}  // namespace
}  // namespace kr
