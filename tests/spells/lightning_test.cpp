// Lightning bolts: the tracer's segments and strikes through the cell window,
// the drawn fx events, and the LightningComponent step with its explosion.
#include <gtest/gtest.h>

#include <cmath>

#include "spells/bolt_fixture.h"
#include "spells/effect_components.h"
#include "spells/effect_generators.h"
#include "spells/lightning.h"

namespace kr {
namespace {

using test::BoltFixture;

// Traces bolts through a window of material cells and checks the returned end point, the fx events
// drawn and the explosions requested. trace_lightning_path is tested directly on a canvas;
// update_lightning_components runs it from the position stored in mExPosition to the projectile's
// present one. The component carries state from tick to tick: mExPosition starts the next segment
// and mDone ends the work. Bends come from the process-wide bolt generator, so tests compare its
// state before and after rather than assume a seed.
constexpr uint32_t kBoltWord = kBoltColour | kFxEventFlagA | kFxEventFlagB;

int projectile_lightning(BoltFixture& f, std::map<std::string, std::string> fields = {}) {
    // emplace leaves a value the caller gave in place and fills in "1" otherwise.
    fields.emplace("is_projectile", "1");
    return f.world.add_component(f.twin.entity, "LightningComponent", fields);
}

TEST(Lightning, TheFirstTickDrawsOneEventAndDoesNotStrike) {
    BoltFixture f;
    f.put(10, 20, "rock");  // under the projectile: a segment of length 0 examines no cell
    const int bolt = projectile_lightning(f);
    const EffectLcg before = effect_generators().bolt;
    // No mExPosition is stored yet, so the bolt starts and ends at the projectile itself. That
    // draws one still event and stores the position for the next tick.
    update_lightning_components(f.ctx, f.twin, f.record(f.twin.entity));
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_EQ(f.events[0].x, 10.5f);
    EXPECT_EQ(f.events[0].y, 20.5f);
    EXPECT_EQ(f.events[0].vx, 0.0f);
    EXPECT_EQ(f.events[0].life, kBoltEventLife);
    EXPECT_EQ(f.events[0].life_at_birth, kBoltEventLife);
    EXPECT_EQ(f.events[0].colour, kBoltWord);
    // A path this short has no bends, so no random number may be used up.
    EXPECT_EQ(effect_generators().bolt.state, before.state);
    EXPECT_TRUE(f.explosions.empty());
    EXPECT_EQ(f.field(bolt, "mDone"), "<missing>");
    EXPECT_EQ(f.field(bolt, "mExPosition.x"), "10.500000");
    EXPECT_EQ(f.field(bolt, "mExPosition.y"), "20.500000");
    EXPECT_TRUE(f.lane_writes.empty());
}

TEST(Lightning, ABoltUnderFifteenCellsIsOneStraightSegment) {
    BoltFixture f;
    const EffectLcg before = effect_generators().bolt;
    double x = 0, y = 0;
    EXPECT_FALSE(trace_lightning_path(f.canvas(), 10, 10, 24.5, 10, x, y));
    EXPECT_EQ(effect_generators().bolt.state, before.state);
    EXPECT_EQ(x, 24.5);
    EXPECT_EQ(y, 10);
    // Events lie one cell apart from the start, so the last is at x 24 and the end point 24.5
    // itself gets none.
    ASSERT_EQ(f.events.size(), 15u);  // m = 0 .. 14 along the 14.5 cells
    for (size_t m = 0; m < f.events.size(); ++m) {
        EXPECT_FLOAT_EQ(f.events[m].x, 10 + 14.5f * float(m) / 14.5f) << m;
        EXPECT_EQ(f.events[m].y, 10.0f);
    }
}

TEST(Lightning, AStrikeEndsTheSegmentAtTheFirstBlockingCell) {
    BoltFixture f;
    // Whole columns are filled because a bolt of 200 cells bends and may cross them above or below
    // row 10.
    f.put_column(40, "smoke");  // gas and fire let the bolt through
    f.put_column(50, "flame");
    // This word names no material in the table. The tracer has to let it pass without looking up a
    // record for it.
    f.cells[size_t(10 - f.ctx.window_y) * 1024 + size_t(60 - f.ctx.window_x)] = 0xfffe;  // past the table
    f.put_column(80, "water");
    f.put_column(90, "rock");
    double x = 0, y = 0;
    ASSERT_TRUE(trace_lightning_path(f.canvas(), 0.5, 10.5, 200.5, 10.5, x, y));
    // Water at x 80 stops the bolt, so liquids block as solids do and the rock at 90 is not
    // reached.
    EXPECT_EQ(std::floor(x), 80);
    ASSERT_FALSE(f.events.empty());
    // The margin covers event positions being floats while the strike point is a double.
    for (const FxEvent& e : f.events) EXPECT_LE(e.x, x + 1e-3) << "drawn past the strike";
    EXPECT_NEAR(f.events.back().x, x, 1.0);  // the striking segment is drawn up to the strike, none after it
}

TEST(Lightning, WithoutACellWindowNothingStops) {
    BoltFixture f;
    f.put_column(30, "rock");
    BoltCanvas c = f.canvas();
    c.cells = nullptr;
    double x = 0, y = 0;
    EXPECT_FALSE(trace_lightning_path(c, 0, 10, 100, 10, x, y));
    // However the path bends on the way, a bolt that strikes nothing ends exactly on its target.
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 10);
}

TEST(Lightning, AStrikeExplodesOnceAndEndsTheGpuProjectile) {
    BoltFixture f;
    f.put_column(40, "rock");
    // A lifetime of 30 keeps the end-of-life explosion out of this test, so the strike alone sets
    // it off.
    f.world.add_component(f.twin.entity, "ProjectileComponent", {{"lifetime", "30"}, {"mWhoShot", "9"}});
    const int bolt =
        projectile_lightning(f,
                             {{"mExPosition.x", "10.5"}, {"mExPosition.y", "20.5"}, {"config_explosion.damage", "3"}});
    // The stored position is x 10.5, so this tick's bolt runs to 70.5 and crosses the rock column
    // at 40.
    f.move(f.twin.entity, 70.5, 20.5);
    f.ctx.log = true;
    testing::internal::CaptureStdout();
    update_lightning_components(f.ctx, f.twin, f.record(f.twin.entity));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(f.explosions.size(), 1u);
    const test::SpawnedExplosion& boom = f.explosions[0];
    EXPECT_EQ(std::floor(boom.x), 40);
    // The explosion gets the fields without their config_explosion. prefix, plus an
    // electricity_count of 5 that the component did not give.
    EXPECT_EQ(boom.fields, (std::map<std::string, std::string>{{"damage", "3"}, {"electricity_count", "5"}}));
    EXPECT_EQ(boom.shooter, 9);
    EXPECT_EQ(f.field(bolt, "mDone"), "1");
    EXPECT_EQ(f.field(bolt, "mExPosition.x"), "70.500000");  // written in the tick of the explosion too
    ASSERT_EQ(f.lane_writes.size(), 1u);
    // Writing serial 0 to the projectile's slot is what ends it on the GPU; the strike makes no
    // other lane write.
    EXPECT_EQ(f.lane_writes[0], (std::pair<uint64_t, uint32_t>{fproj_state_offset(3, fproj_lane::serial), 0}));
    char line[128];
    std::snprintf(line, sizeof line, "frame 50: lightning of twin %d explodes at (%.0f, %.0f)\n", f.twin.entity, boom.x,
                  boom.y);
    EXPECT_EQ(out, line);

    // Done: later ticks pass it over.
    const size_t drawn = f.events.size();
    // The stored position stays at 70.5 although the projectile moves again, because mDone makes
    // the update skip the component before it traces or stores anything.
    f.move(f.twin.entity, 90.5, 20.5);
    update_lightning_components(f.ctx, f.twin, f.record(f.twin.entity));
    EXPECT_EQ(f.events.size(), drawn);
    EXPECT_EQ(f.explosions.size(), 1u);
    EXPECT_EQ(f.field(bolt, "mExPosition.x"), "70.500000");
}

TEST(Lightning, TheLastTickOfTheLifetimeExplodesInOpenAir) {
    BoltFixture f;
    f.world.add_component(f.twin.entity, "ProjectileComponent", {{"lifetime", "5"}, {"mWhoShot", "4"}});
    // The later component supplies both values: its lifetime of 1 marks the last tick, where the
    // first one's 5 would not, and its shooter is 6.
    f.world.add_component(f.twin.entity, "ProjectileComponent", {{"lifetime", "1"}, {"mWhoShot", "6"}});
    projectile_lightning(f, {{"config_explosion.damage", "3"}, {"config_explosion.explosion_radius", "8"}});
    // A disabled lightning without is_projectile still lends its explosion fields; the later value wins.
    const int second = f.world.add_component(f.twin.entity, "LightningComponent", {{"config_explosion.damage", "4"}});
    f.world.set_component_enabled(second, false);
    update_lightning_components(f.ctx, f.twin, f.record(f.twin.entity));
    ASSERT_EQ(f.explosions.size(), 1u);
    // With nothing struck, the explosion is at the projectile's own position.
    EXPECT_EQ(f.explosions[0].x, 10.5);
    EXPECT_EQ(f.explosions[0].y, 20.5);
    EXPECT_EQ(f.explosions[0].shooter, 6);  // the last ProjectileComponent
    // Fields are merged over both lightnings: damage 4 replaces 3, while the radius 8 from the
    // first one remains.
    EXPECT_EQ(f.explosions[0].fields, (std::map<std::string, std::string>{
                                          {"damage", "4"}, {"electricity_count", "5"}, {"explosion_radius", "8"}}));
}

TEST(Lightning, OnlyAnUnfinishedProjectileLightningActs) {
    for (const std::map<std::string, std::string>& fields :
         {std::map<std::string, std::string>{{"is_projectile", "1"}, {"mDone", "1"}},
          std::map<std::string, std::string>{{"is_projectile", "0"}},
          std::map<std::string, std::string>{{"is_projectile", "true"}}}) {
        BoltFixture f;
        // A lifetime of 1 would make an active lightning explode in this tick, so an empty list
        // shows that the component was skipped.
        f.world.add_component(f.twin.entity, "ProjectileComponent", {{"lifetime", "1"}});
        const int bolt = f.world.add_component(f.twin.entity, "LightningComponent", fields);
        update_lightning_components(f.ctx, f.twin, f.record(f.twin.entity));
        EXPECT_TRUE(f.events.empty());
        EXPECT_TRUE(f.explosions.empty());
        EXPECT_EQ(f.field(bolt, "mExPosition.x"), "<missing>");
    }
}

}  // namespace
}  // namespace kr
