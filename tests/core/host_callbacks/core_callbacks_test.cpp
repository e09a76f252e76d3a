// The engine core's callbacks for other subsystems: material queries, the
// window tests of statuses, electricity and casts, ignition and splashes
// under their cap, a shot's hits, and the GPU-Lua source reader.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/glue/core_callback_hooks.h"
#include "core/loop/core_callbacks.h"
#include "entity_test_support.h"
#include "gpu_slots_fixture.h"
#include "spells/sprite_cache.h"
#include "window_fixture.h"

namespace kr {
namespace {

constexpr int kOx = -100, kOy = 50;  // the view and read-back origin

// The WindowFixture base is built before these members, so the material table exists when the
// constructor dereferences it. The archive, sprites, edits, tick and slots all stand before cb,
// because attach_core_callbacks is given them when it fills cb. Tests change tick and resize edits
// after attaching and expect the callbacks to see it, so these must stay the same objects for the
// life of the fixture.
struct HostCallbacksCore : ::testing::Test, test::WindowFixture {
    std::unique_ptr<Wak> wak =
        test::make_archive({{"data/scripts/gpu/bolt.lua", "return 1\n"}, {"data/scripts/gpu/empty.lua", ""}});
    SpriteCache sprites{*wak};
    std::vector<EditRecord> edits;
    int tick = 0;
    test::SlotsFixture slots;
    CoreCallbacks cb;

    // The materials are a parameter so that a derived fixture can run the same callbacks over a
    // table that lacks one of them.
    explicit HostCallbacksCore(std::string_view materials_xml = test::kWindowMaterials)
        : test::WindowFixture(materials_xml) {
        install_material_queries(sprites, *materials.table);
        attach_core_callbacks(window, {*wak, &sprites, edits, tick, &slots.slots, nullptr}, cb);
    }
};

TEST_F(HostCallbacksCore, MaterialQueriesByName) {
    EXPECT_EQ(cb.material_index("water"), kWater);
    EXPECT_EQ(cb.material_index("no_such"), -1);
    // Known colours are the wang_color of the material XML, here ff707070. An unknown name gives 0
    // from the plain query and an opaque red from the other, so a caller picks the fallback by
    // picking the callback.
    EXPECT_EQ(cb.material_colour("rock_static"), 0xFF707070u);
    EXPECT_EQ(cb.material_colour("no_such"), 0u);
    EXPECT_EQ(cb.material_colour_or_red("rock_static"), 0xFF707070u);
    EXPECT_EQ(cb.material_colour_or_red("no_such"), 0xFFA01010u);
    EXPECT_TRUE(cb.material_glows("fire"));
    EXPECT_FALSE(cb.material_glows("water"));
    // The alpha is the top byte of wang_color: 807a4e28 has 0x80, which is 128 of 255. An unknown
    // name counts as opaque.
    EXPECT_FLOAT_EQ(cb.material_alpha("wood_static"), 128 / 255.0f);
    EXPECT_EQ(cb.material_alpha("no_such"), 1.0f);
}

TEST_F(HostCallbacksCore, WindowTestsOfCellsAndCasts) {
    // Before the first read-back only the window's extent blocks a cast.
    EXPECT_FALSE(cb.cell_blocks_cast(0, 0));
    EXPECT_TRUE(cb.cell_blocks_cast(-1, 0));
    EXPECT_EQ(cb.window_material_or_none(0, 0), -1);

    // look_at has to come before put, which subtracts the read-back origin to find the word to
    // write.
    look_at(kOx, kOy);
    put(kOx, kOy, kWater);
    put(kOx + 1, kOy, kRock);
    put(kOx + 2, kOy, kSand);
    put(kOx + 3, kOy, kWood);
    struct Case {
        int x, y;
        int material;
        bool occupied, burnable, blocks;
    };
    // The first two rows and the last lie just outside the window, 1024 cells wide from kOx.
    // Outside gives -1 rather than air's 0, and blocks a cast although nothing occupies it. Sand
    // has the cell type liquid like water, yet its liquid_sand flag makes it block.
    for (const Case& c : std::vector<Case>{{kOx - 1, kOy, -1, false, false, true},
                                           {kOx, kOy - 1, -1, false, false, true},
                                           {kOx, kOy, kWater, true, false, false},
                                           {kOx + 1, kOy, kRock, true, false, true},
                                           {kOx + 2, kOy, kSand, true, false, true},
                                           {kOx + 3, kOy, kWood, true, true, true},
                                           {kOx + 4, kOy, kAir, false, false, false},
                                           {kOx + 1024, kOy, -1, false, false, true}}) {
        EXPECT_EQ(cb.window_material_or_none(c.x, c.y), c.material) << c.x << "," << c.y;
        EXPECT_EQ(cb.cell_occupied(c.x, c.y), c.occupied) << c.x << "," << c.y;
        EXPECT_EQ(cb.cell_burnable(c.x, c.y), c.burnable) << c.x << "," << c.y;
        EXPECT_EQ(cb.cell_blocks_cast(c.x, c.y), c.blocks) << c.x << "," << c.y;
    }
}

TEST_F(HostCallbacksCore, IgnitionFollowsItsChanceAndTheCap) {
    // (x * 7 + y + frame * 31) % 100 against the chance: 0 at (0, 0) on frame 0, 7 at (1, 0).
    cb.ignite_cell(0, 0, 1);
    // The remainder must be strictly below the chance: 0 < 1 ignites the first cell, 7 < 1 fails
    // here, so one record is left.
    cb.ignite_cell(1, 0, 1);
    ASSERT_EQ(edits.size(), 1u);
    const EditRecord& r = edits[0];
    EXPECT_EQ(std::vector<float>({r.x, r.y, r.radius, r.mode_a, r.mode, r.material, r.rate, r.mode_b}),
              std::vector<float>({0, 0, 1.5f, 0, 1, float(kFire), 1, 0}));
    // 3 * 31 = 93, so a chance of 93 is refused and 94 is the first that passes.
    tick = 3;  // 93 at (0, 0)
    cb.ignite_cell(0, 0, 93);
    EXPECT_EQ(edits.size(), 1u);
    cb.ignite_cell(0, 0, 94);
    EXPECT_EQ(edits.size(), 2u);
    // Coordinates far out do not overflow the sum.
    cb.ignite_cell(400000000, 1, 100);
    // 400000000 * 7 is 2800000000, beyond a signed 32-bit int. Summed without overflow the total
    // is 2800000094, whose remainder 94 is below 100.
    EXPECT_EQ(edits.size(), 3u);

    // A chance of 100 passes every remainder from 0 to 99, so only the full list can refuse the
    // next cell.
    edits.resize(kCallbackEditCap);
    cb.ignite_cell(0, 0, 100);
    EXPECT_EQ(edits.size(), kCallbackEditCap);
}

TEST_F(HostCallbacksCore, SplashAppendsAKnownMaterialUnderTheCap) {
    cb.splash_material(10, 20, 5, "water", 0.25);
    // The unknown name must add no record at all, not one with a fallback material; the size check
    // below relies on it.
    cb.splash_material(10, 20, 5, "no_such", 1);
    ASSERT_EQ(edits.size(), 1u);
    const EditRecord& r = edits[0];
    // The third argument 5 arrives as radius 3, while the last one, 0.25, reaches the rate
    // unchanged.
    EXPECT_EQ(std::vector<float>({r.x, r.y, r.radius, r.mode_a, r.mode, r.material, r.rate, r.mode_b}),
              std::vector<float>({10, 20, 3, 0, 1, float(kWater), 0.25f, 0}));
    edits.resize(kCallbackEditCap);
    cb.splash_material(0, 0, 1, "water", 1);
    EXPECT_EQ(edits.size(), kCallbackEditCap);
}

TEST_F(HostCallbacksCore, ShotHitsNeverTakeThePlayersSlot) {
    // The first record added takes slot 0. With nobody else at that spot the hit must report
    // false.
    slots.add(test::record_of_kind(EntityKind::player, 50, 50));
    EXPECT_FALSE(cb.hit_entity_at(50, 50, 2, 10));
    EntityState walker_record = test::record_of_kind(EntityKind::walker, 50, 50);
    walker_record.ex9.x = 1;  // its first damage multiplier
    // The walker shares the player's position exactly, so distance cannot decide between the two;
    // only the slot rule can.
    const int walker = slots.add(walker_record);
    EXPECT_TRUE(cb.hit_entity_at(50, 50, 2, 10));
    EXPECT_GT(slots.host[size_t(walker)].x.x, 0);
    EXPECT_EQ(slots.host[0].x.x, 0);
}

TEST_F(HostCallbacksCore, GpuLuaSourcesComeFromTheArchive) {
    EXPECT_EQ(cb.read_gpu_lua_source("data/scripts/gpu/bolt.lua"), "return 1\n");
    // An empty file is a valid source. Only a path the archive does not hold throws, so emptiness
    // must not be taken for absence.
    EXPECT_EQ(cb.read_gpu_lua_source("data/scripts/gpu/empty.lua"), "");
    try {
        cb.read_gpu_lua_source("data/scripts/gpu/missing.lua");
        // Without this line a call that returned normally would skip the catch block and pass
        // unnoticed.
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Lua GPU: missing data/scripts/gpu/missing.lua");
    }
    EXPECT_FALSE(cb.re_equip_if_held);  // no gun runtime
}

// Without a "fire" material nothing is ignited.
struct HostCallbacksCoreWithoutFire : HostCallbacksCore {
    HostCallbacksCoreWithoutFire()
        : HostCallbacksCore(R"(<Materials><CellData name="air"/><CellData name="rock_static" cell_type="solid"/>
                               </Materials>)") {}
};

TEST_F(HostCallbacksCoreWithoutFire, IgnitionNeedsFire) {
    // The chance of 100 and the empty list rule out the roll and the cap as reasons for the
    // refusal.
    cb.ignite_cell(0, 0, 100);
    EXPECT_TRUE(edits.empty());
}

}  // namespace
}  // namespace kr
