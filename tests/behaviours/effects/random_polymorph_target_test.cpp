// The random polymorph target: the creature's own file when it is all the common list holds, nothing from an
// empty list, and the rare list on a draw of 95. The lists are the process's own, so this is a program apart.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "behaviours/damageable_prop.h"
#include "entity_test_support.h"
#include "lua/lua_host.h"

namespace kr {
namespace {

TEST(RandomPolymorphTarget, OwnFileEmptyListAndRareDraw) {
    const std::string own = "data/entities/animals/kr_own.xml";
    std::unique_ptr<Wak> wak = test::make_archive({{own, "<Entity/>"}});
    SeedState seed;
    LuaHost host(*wak, &seed);
    std::string error;
    ASSERT_TRUE(host.run_string("PolymorphTableSet({'" + own + "'})", "=test", &error)) << error;
    std::mt19937 rng(99);
    EXPECT_EQ(pick_random_polymorph_target(*wak, rng, own), own);

    ASSERT_TRUE(host.run_string("PolymorphTableSet({}) PolymorphTableSet({'data/r.xml'}, true)", "=test", &error))
        << error;
    // A generator whose first draw of 0..20000 is 95 takes the rare list; another one the empty common list.
    const auto first_draw = [](uint32_t s) {
        std::mt19937 g(s);
        return std::uniform_int_distribution<int>(0, 20000)(g);
    };
    uint32_t rare_seed = 0;
    while (first_draw(rare_seed) != 95) ++rare_seed;
    rng.seed(rare_seed);
    EXPECT_EQ(pick_random_polymorph_target(*wak, rng, own), "data/r.xml");
    rng.seed(first_draw(rare_seed + 1) == 95 ? rare_seed + 2 : rare_seed + 1);
    EXPECT_EQ(pick_random_polymorph_target(*wak, rng, own), "");
}

}  // namespace
}  // namespace kr
