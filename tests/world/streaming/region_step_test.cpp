// The region step of a tick over the area generator of a small world: the
// hop schedule and the async test's request for the tile to the right.
#include <gtest/gtest.h>

#include <optional>

#include "entities/entity_runtime.h"
#include "generator_fixture.h"
#include "world/area_generator.h"
#include "world/deferred_spawns.h"
#include "world/region_step.h"
#include "world/region_streaming.h"

namespace kr {
namespace {

TEST(RegionStep, HopSchedule) {
    struct Case {
        int frame, every;
        bool back;
        std::optional<double> d;
    };
    const Case cases[] = {
        {0, 10, false, std::nullopt},  // never at frame 0
        {10, 10, false, 512.0},        {15, 10, false, std::nullopt},
        {20, 10, true, -512.0},                                       // back and forth: even multiples go left
        {30, 10, true, 512.0},         {40, 0, false, std::nullopt},  // switched off
        {40, -5, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hop_distance(c.frame, c.every, c.back), c.d) << c.frame << " every " << c.every;
}

TEST(RegionStep, AsyncTestAsksForTheTileRightOfTheCurrentOne) {
    test::ScratchArchive wak{test::generator_world_files()};
    AreaGenerator gen{wak.wak(), test::generator_materials(), 9};
    EntityRuntime entities{nullptr, nullptr};
    RegionStreaming s;
    s.async_test = true;
    s.current_tile[0] = 36;
    s.current_tile[1] = 15;
    DeferredSpawns spawns;
    SpawnWorld world;
    world.entities = &entities;
    world.archive = &wak.wak();
    world.biome_map = &gen.biome_map();
    RegionStepFrame f;
    f.automated = true;

    for (const int t : {44, 45}) {
        f.frame = t;
        testing::internal::CaptureStdout();
        run_region_step(s, spawns, world, f);
        const std::string out = testing::internal::GetCapturedStdout();
        if (t == 44) {
            EXPECT_EQ(out, "");
            EXPECT_EQ(s.requested_tile[0], kNoRequest);
        } else {
            EXPECT_EQ(out, "requested the areas around tile (37,15) at frame 45\n");
            EXPECT_EQ(s.requested_tile[0], 37);
            EXPECT_EQ(s.requested_tile[1], 15);
        }
    }
}

}  // namespace
}  // namespace kr
