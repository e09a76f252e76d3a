// The death effects of projectile twins: the material spill into the
// effect-particle ring, the projectile lightning's strike and the teleport of
// the shooter, over an entity world without scripts and a cell window in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/material_table.h"
#include "entities/entity_state.h"
#include "entities/entity_test_support.h"
#include "entities/material_inventory.h"
#include "gpu/projectile_table.h"
#include "spells/projectile_twin.h"
#include "spells/twin_death.h"

namespace kr {
namespace {

// Runs twin_death_effects on a twin whose components select the effects, and checks what comes out
// through the callbacks and in the entity world. The fixture owns the materials, a cell window
// stored row by row, the GPU entity copies and the spill state; death() wraps them in a
// TwinDeathWorld for one call. The spill state is shared by every such wrapper of a fixture, so
// its counter and the frame's budget carry over from call to call. Lightning callbacks are set by
// the test that needs them.
constexpr int kWidth = 1024, kHeight = 576;

struct DeathFixture {
    EntityRuntime world{nullptr, nullptr};
    MaterialTable materials;
    TwinDeathState state;
    std::map<uint64_t, FxEvent> ring;  // written records by byte offset
    // Counted apart from the map, because a record written again at the same offset would replace
    // the earlier one there.
    int ring_writes = 0;
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(kWidth) * kHeight);
    std::vector<EntityState> ents = std::vector<EntityState>(4);
    std::vector<std::pair<uint32_t, uint64_t>> ent_writes;  // (slot, offset)
    double player_x = 0, player_y = 0;
    ProjectileTwin twin;

    DeathFixture() {
        // Water has a graphics colour while sand has just a wang colour, so the two cover both
        // sources of a spilled particle's colour.
        materials.load(R"(<Materials>
            <CellData name="air" cell_type="gas"/>
            <CellData name="water" cell_type="liquid"><Graphics color="ff2040c0"/></CellData>
            <CellData name="sand" cell_type="liquid" liquid_sand="1" wang_color="ffc0a060"/>
            <CellData name="rock" cell_type="solid"/>
        </Materials>)");
        twin.entity = world.create_entity("twin");
    }
    // The callbacks capture this and the other fields point into the fixture, so the result must
    // not outlive it.
    TwinDeathWorld death(int frame = 1) {
        TwinDeathWorld w;
        w.world = &world;
        w.state = &state;
        w.frame = frame;
        w.materials = &materials;
        w.write_fx_state = [this](uint64_t offset, const void* bytes, uint64_t length) {
            ASSERT_EQ(length, sizeof(FxEvent));
            std::memcpy(&ring[offset], bytes, sizeof(FxEvent));
            ++ring_writes;
        };
        w.cells = cells.data();
        w.entity_slots = uint32_t(ents.size());
        w.ents = ents;
        // Just the slot and offset are recorded; the values are checked in ents, which the effects
        // update as well.
        w.write_ent = [this](uint32_t slot, uint64_t offset, const void*, uint64_t) {
            ent_writes.emplace_back(slot, offset);
        };
        w.move_player = [this](double x, double y) {
            player_x = x;
            player_y = y;
        };
        return w;
    }
    // Each call adds another inventory component to the same twin, so a test can stack several.
    int inventory(const std::string& mix, const char* spill = "1") {
        return world.add_component(twin.entity, "MaterialInventoryComponent",
                                   {{"on_death_spill", spill}, {"count_per_material_type.mix", mix}});
    }
    // The box is half open: x1 and y1 are not filled, and an all-zero box fills nothing.
    void fill(int x0, int y0, int x1, int y1, const char* material) {
        const uint32_t m = uint32_t(materials.find(material)->index);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) cells[size_t(y) * kWidth + size_t(x)] = m;
    }
};

// Maps a spill's running number to its byte offset in the ring; records lie 48 bytes apart and
// spills start at their own first slot.
uint64_t ring_offset(uint32_t counter) { return kFxRingOffset + fx_ring_slot(counter, kFxSpillRingFirstSlot) * 48u; }

TEST(TwinDeath, SpillThrowsWholeUnitsAndEmptiesTheInventory) {
    DeathFixture f;
    // Each material is rounded by itself for the particles, 2.4 to 2 and 0.4 to 0, while the log
    // line gives the total of 2.8 as 3. The fractions are not kept: the inventory ends up empty.
    const int inv = f.inventory("water:2.4;sand:0.4");
    f.inventory("water:7", "0");  // not spilled
    TwinDeathWorld w = f.death();
    w.log = true;
    testing::internal::CaptureStdout();
    twin_death_effects(w, f.twin, 100, 50);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "frame 1: twin " + std::to_string(f.twin.entity) + " spills 3 units\n");
    EXPECT_EQ(f.ring_writes, 2);  // two water, no sand
    EXPECT_TRUE(read_material_counts(f.world, inv).empty());

    // The first record: slot 3, drawn from the spill generator's first state.
    ASSERT_EQ(f.ring.count(ring_offset(0)), 1u);
    const FxEvent& r = f.ring.at(ring_offset(0));
    // This replays the generator with the same seed, so the draws must be made in the same order
    // as in the code under test: x offset, y offset, vertical speed, horizontal speed.
    EffectLcg g{1489};
    const double dx = 4 * g.unit() - 2, dy = 4 * g.unit() - 2, d = std::sqrt(dx * dx + dy * dy);
    // The vertical speed is declared first on purpose, as it takes the third draw. Each speed is
    // the unit direction away from the spill point plus a jitter of about 0.15 either way, scaled
    // by 100 / 60.
    const double vy = (0.3 * g.unit() + dy / d - 0.15) * 100 / 60, vx = (0.3 * g.unit() + dx / d - 0.15) * 100 / 60;
    EXPECT_FLOAT_EQ(r.x, float(100 + dx));
    EXPECT_FLOAT_EQ(r.y, float(50 + dy));
    EXPECT_FLOAT_EQ(r.vx, float(vx));
    EXPECT_FLOAT_EQ(r.vy, float(vy));
    EXPECT_EQ(r.life, 120.0f);
    EXPECT_EQ(r.life_at_birth, 120.0f);
    EXPECT_FLOAT_EQ(r.gravity, 0.12f);
    // The material's colour ff2040c0 keeps its red, green and blue, but the top byte is replaced
    // by 1.
    EXPECT_EQ(r.colour, 0x012040c0u);
    EXPECT_EQ(r.material_word, 1u);
    EXPECT_EQ(r.kind, 0u);
    EXPECT_EQ(r.material_plus_one, uint32_t(f.materials.find("water")->index + 1));
    EXPECT_EQ(f.ring.count(ring_offset(1)), 1u);
}

TEST(TwinDeath, SpillsContinueOneSequenceAndTakeTheVelocityFactor) {
    DeathFixture f;
    // The unknown material yields no particle, so this spill uses one ring record, and the factor
    // 0 holds that particle still.
    f.world.add_component(f.twin.entity, "MaterialInventoryComponent",
                          {{"on_death_spill", "1"},
                           {"count_per_material_type.mix", "sand:1;unknown:4"},
                           {"death_throw_particle_velocity_coeff", "0"}});
    ProjectileTwin second;
    second.entity = f.world.create_entity("second");
    f.world.add_component(second.entity, "MaterialInventoryComponent",
                          {{"on_death_spill", "1"}, {"count_per_material_type.mix", "sand:1"}});
    twin_death_effects(f.death(), f.twin, 0, 0);
    twin_death_effects(f.death(), second, 0, 0);
    // Each death() call builds a new wrapper, but the counter lives in the shared state, so the
    // second twin's particle goes to the next record instead of overwriting the first.
    EXPECT_EQ(f.state.spill_counter, 2u);
    const FxEvent& still = f.ring.at(ring_offset(0));
    EXPECT_EQ(still.vx, 0);
    EXPECT_EQ(still.vy, 0);
    EXPECT_EQ(still.colour, 0x01c0a060u);  // the wang colour without a graphics colour
    EXPECT_NE(f.ring.at(ring_offset(1)).vx, 0);
}

TEST(TwinDeath, HugeAndNonFiniteSpillsAreBoundedYetEmpty) {
    DeathFixture f;
    // Neither amount can be thrown in full; the per-frame budget cuts them off, and the inventory
    // must still be emptied.
    const int inv = f.inventory("water:inf;sand:1e12");
    twin_death_effects(f.death(1), f.twin, 0, 0);
    EXPECT_EQ(f.ring_writes, int(kSpillRecordsPerFrame));
    EXPECT_TRUE(read_material_counts(f.world, inv).empty());

    f.inventory("water:3");
    twin_death_effects(f.death(1), f.twin, 0, 0);  // the frame is full
    EXPECT_EQ(f.ring_writes, int(kSpillRecordsPerFrame));
    f.inventory("water:3");
    twin_death_effects(f.death(2), f.twin, 0, 0);
    // Three new records and not six: the inventory that met the full frame was emptied without
    // being thrown, so nothing of it is left for frame 2.
    EXPECT_EQ(f.ring_writes, int(kSpillRecordsPerFrame) + 3);
}

TEST(TwinDeath, ProjectileLightningStrikesOnceFromItsCastPoint) {
    DeathFixture f;
    // The x of the cast point is left out and falls back to the twin's own x, so the trace starts
    // at 40,7.
    const int fresh =
        f.world.add_component(f.twin.entity, "LightningComponent", {{"is_projectile", "1"}, {"mExPosition.y", "7"}});
    // These two must stay silent: one is already marked done, the other is not a projectile
    // lightning.
    f.world.add_component(f.twin.entity, "LightningComponent", {{"is_projectile", "1"}, {"mDone", "1"}});
    f.world.add_component(f.twin.entity, "LightningComponent", {{"is_projectile", "0"}});
    std::vector<std::string> strikes;
    TwinDeathWorld w = f.death();
    // The end point is passed by reference, and moving it by one cell shows that the strike lands
    // where the trace ended, at 39, not at the twin.
    w.trace_lightning_path = [&](double sx, double sy, double& x, double& y) {
        strikes.push_back("trace " + std::to_string(int(sx)) + "," + std::to_string(int(sy)) + " to " +
                          std::to_string(int(x)) + "," + std::to_string(int(y)));
        x -= 1;
    };
    w.explode_twin_lightning = [&](int, double x, double y) {
        strikes.push_back("strike " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    };
    twin_death_effects(w, f.twin, 40, 30);
    // The second call adds no strike, because the first one set mDone on the component.
    twin_death_effects(w, f.twin, 40, 30);
    EXPECT_EQ(strikes, (std::vector<std::string>{"trace 40,7 to 40,30", "strike 39,30"}));
    EXPECT_EQ(f.world.find_component(fresh)->fields.at("mDone"), "1");
}

struct TeleportCase {
    const char* name;
    std::map<std::string, std::string> fields;
    int rock_x0, rock_y0, rock_x1, rock_y1;  // a rock box in the window
    // When this is false, to_x and to_y are not looked at.
    bool moves;
    int to_x, to_y;
};

TEST(TwinDeath, TeleportTakesTheNearestFreeSpot) {
    // In the second case the rock starts 12 cells right of the point, too close for the default
    // distance, and the spot taken at x 96 is 16 cells from it. A distance of 0 accepts the point
    // even inside rock.
    const TeleportCase cases[] = {
        {"open air", {}, 0, 0, 0, 0, true, 100, 100},
        {"rock right of the point", {}, 112, 0, 1024, 576, true, 96, 100},
        {"all rock", {}, 0, 0, 1024, 576, false, 0, 0},
        {"no wall distance inside rock", {{"min_distance_from_wall", "0"}}, 0, 0, 1024, 576, true, 100, 100},
        // A huge distance counts as 256: the rock 284 cells away does not block.
        {"huge wall distance", {{"min_distance_from_wall", "1e12"}}, 400, 0, 401, 576, true, 100, 100},
        {"rock within 256", {{"min_distance_from_wall", "1e12"}}, 300, 0, 301, 576, false, 0, 0},
    };
    for (const TeleportCase& c : cases) {
        DeathFixture f;
        const int shooter = f.world.create_entity("shooter");
        // Ties the shooter to ents[3], the GPU copy that must move along with the entity record.
        f.world.find_entity(shooter)->gpu_slot = 3;
        f.ents[3].a = {1, 2, 3, 4};
        f.world.add_component(f.twin.entity, "ProjectileComponent", {{"mWhoShot", std::to_string(shooter)}});
        f.world.add_component(f.twin.entity, "TeleportProjectileComponent", c.fields);
        f.fill(c.rock_x0, c.rock_y0, c.rock_x1, c.rock_y1, "rock");
        // The fractional point shows that the target is a whole cell: 100.7, 100.2 becomes 100,
        // 100.
        twin_death_effects(f.death(), f.twin, 100.7, 100.2);
        const EntityRecord* s = f.world.find_entity(shooter);
        if (!c.moves) {
            EXPECT_TRUE(f.ent_writes.empty()) << c.name;
            EXPECT_EQ(s->x, 0) << c.name;
            continue;
        }
        EXPECT_EQ(s->x, c.to_x) << c.name;
        EXPECT_EQ(s->y, c.to_y) << c.name;
        EXPECT_EQ(f.ents[3].a.x, float(c.to_x)) << c.name;
        EXPECT_EQ(f.ents[3].a.w, 0) << c.name;
        // Two partial writes to slot 3: the position at offset 0, and the fourth float at offset
        // 12, which a teleport sets to 0 by default.
        EXPECT_EQ(f.ent_writes, (std::vector<std::pair<uint32_t, uint64_t>>{{3, 0}, {3, 12}})) << c.name;
        // This shooter is not the player, so the player's controller must not be moved.
        EXPECT_EQ(f.player_x, 0) << c.name;
    }
}

TEST(TwinDeath, TeleportMovesThePlayersControllerAndMayKeepItsFall) {
    DeathFixture f;
    const int player = f.world.create_entity("player");
    f.world.set_player(player);
    f.world.find_entity(player)->gpu_slot = 0;
    f.ents[0].a = {1, 2, 3, 4};
    // A component whose shooter is 0 names nobody, so the search has to go on to the next one.
    f.world.add_component(f.twin.entity, "ProjectileComponent", {{"mWhoShot", "0"}});
    f.world.add_component(f.twin.entity, "ProjectileComponent", {{"mWhoShot", std::to_string(player)}});
    f.world.add_component(f.twin.entity, "TeleportProjectileComponent", {{"reset_shooter_y_vel", "0"}});
    twin_death_effects(f.death(), f.twin, 50, 60);
    EXPECT_EQ(f.player_x, 50);
    EXPECT_EQ(f.player_y, 60);
    // With the reset turned off the fourth float keeps its 4, and the write at offset 12 is
    // missing too, leaving the position write alone.
    EXPECT_EQ(f.ents[0].a.w, 4);
    EXPECT_EQ(f.ent_writes.size(), 1u);

    f.world.kill_entity(player);  // a dead shooter stays where it is
    twin_death_effects(f.death(), f.twin, 10, 10);
    EXPECT_EQ(f.player_x, 50);
}

}  // namespace
}  // namespace kr
