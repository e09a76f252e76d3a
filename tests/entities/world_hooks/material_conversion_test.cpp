// The material hooks: whole-world conversions queued and applied to the
// material inventories, sprites stamped into cells, and random stains.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/material_conversion_hooks.h"
#include "entities/material_inventory.h"
#include "world_materials.h"

namespace kr {
namespace {

// These values are used as material indices, so their order has to match the table from
// world_hook_materials(). kCount is the first index past the named ones and serves as an unknown
// material.
enum { kAir, kWater, kGold, kOil, kGoldStatic, kBlood, kCount };

// Each test starts with an empty queue and a runtime that has neither an archive nor a script
// host.
struct LuaWorldHooksConversion : ::testing::Test {
    std::unique_ptr<MaterialTable> materials = test::world_hook_materials();
    EntityRuntime world{nullptr, nullptr};
    MaterialConversions conversions;

    // Puts every inventory on a new holder entity, so one test can compare several that a
    // conversion treats differently.
    int inventory(const MaterialCounts& counts) {
        const int component = world.add_component(world.create_entity("holder"), "MaterialInventoryComponent", {});
        write_material_counts(world, component, counts);
        return component;
    }
    // Returns what the call printed. An accepted conversion logs one line, so an empty string is
    // the sign that the request was turned down.
    std::string convert(int from, int to) {
        testing::internal::CaptureStdout();
        queue_material_conversion(*materials, conversions, world, from, to);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(LuaWorldHooksConversion, WaterIntoOilRenamesAndMergesTheInventories) {
    const int mixed = inventory({{"water", 10}, {"oil", 5}});
    const int other = inventory({{"blood", 3}, {"gold", 2}});
    // A copy of the raw fields and not of the parsed counts, so that even rewriting the same
    // amounts in another form would be noticed.
    const std::map<std::string, std::string> other_fields = world.find_component(other)->fields;
    EXPECT_EQ(convert(kWater, kOil), "ConvertMaterialEverywhere: water -> oil\n");
    const MaterialCounts counts = read_material_counts(world, mixed);
    // The 10 of water join the 5 of oil already there: one entry of 15, not two entries called
    // oil.
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].material, "oil");
    EXPECT_EQ(counts[0].amount, 15);
    EXPECT_EQ(world.find_component(other)->fields, other_fields);
    // The inventories change during the call, while the pair stays in pending as (from, to) with
    // changed set.
    EXPECT_EQ(conversions.pending, (std::vector<std::pair<int, int>>{{kWater, kOil}}));
    EXPECT_TRUE(conversions.changed);
}

TEST_F(LuaWorldHooksConversion, AirEqualOrUnknownMaterialsDoNothing) {
    const int mixed = inventory({{"water", 10}});
    // The pairs are air as the source, a material into itself, then one index past the end and -1,
    // each tried as source and as target.
    for (auto [from, to] : std::vector<std::pair<int, int>>{
             {kAir, kWater}, {kWater, kWater}, {kCount, kWater}, {kWater, kCount}, {-1, kWater}, {kWater, -1}})
        EXPECT_EQ(convert(from, to), "") << from << " -> " << to;
    EXPECT_TRUE(conversions.pending.empty());
    EXPECT_FALSE(conversions.changed);
    EXPECT_EQ(read_material_counts(world, mixed)[0].material, "water");
}

TEST_F(LuaWorldHooksConversion, TheFirstSpriteIsStampedWhereItsAlphaIsHalfOrMore) {
    GpuEntityTable table(nullptr);
    // Alpha 127 and 128, the two values on either side of the limit.
    const uint32_t clear = 0x7FFFFFFFu, solid = 0x80112233u;
    // The unused word in front makes the atlas offset count: reading from 0 would shift the
    // pattern and stamp other cells.
    table.atlas = {0, clear, solid, solid, clear};  // a 2 x 2 picture at offset 1
    SpriteInstance sprite;
    sprite.slot = 3;
    // Atlas offset 1, then width 2 and height 2.
    sprite.stand = {1, 2, 2};
    sprite.offset_x = 1;
    sprite.offset_y = 1;
    table.sprites = {sprite};
    std::vector<EntityState> ents(4);
    ents[3].a = {10.5f, 20.25f, 0, 0};
    std::vector<std::tuple<int, int, int>> cells;
    const EntityStampTarget target{*materials, world, &table, ents,
                                   [&](int x, int y, int m) { cells.emplace_back(x, y, m); }};

    const int statue = world.create_entity("statue");
    // The entity, its record in ents and its sprite are joined only by the slot number 3, so the
    // three must agree.
    world.find_entity(statue)->gpu_slot = 3;
    convert_entity_to_material(target, statue, "x", true);  // no such material: nothing, not even the kill
    EXPECT_TRUE(cells.empty());
    EXPECT_TRUE(world.is_alive(statue));
    // Pixel (1, 0) lands on floor(10.5) = 10, floor(19.25) = 19 and pixel (0, 1) on floor(9.5) =
    // 9, floor(20.25) = 20. The last argument is false, so the statue outlives its stamp.
    convert_entity_to_material(target, statue, "gold", false);
    // Pixels (1, 0) and (0, 1) at floor(10.5 - 1 + j), floor(20.25 - 1 + i).
    EXPECT_EQ(cells, (std::vector<std::tuple<int, int, int>>{{10, 19, kGold}, {9, 20, kGold}}));
    EXPECT_TRUE(world.is_alive(statue));

    // Without a slot there is no picture to stamp, but the material is known, so the kill that was
    // asked for still happens.
    const int slotless = world.create_entity("slotless");
    cells.clear();
    convert_entity_to_material(target, slotless, "gold", true);
    EXPECT_TRUE(cells.empty());
    EXPECT_FALSE(world.is_alive(slotless));
}

// The target looks states up with operator[], so asking for an entity creates its state. Only
// water and blood stain here, and the fixed seed makes the random picks repeatable.
struct LuaWorldHooksStains : ::testing::Test {
    std::map<int, EntityStatusState> states;
    std::mt19937 rng{99};
    StainTarget target{[this](int entity) -> EntityStatusState& { return states[entity]; },
                       [](int material) { return material == kWater || material == kBlood ? 1.0f : 0.0f; }, &rng};
};

TEST_F(LuaWorldHooksStains, TruncatedAmountOfFreshPixelsTakenFromOtherLiquids) {
    states[1].pixel_count = 40;
    // 3.9 is cut to 3. The bounds below accept one to three stained pixels, which leaves room for
    // the same pixel being picked twice.
    add_random_stains(target, 1, kBlood, 3.9);
    const std::vector<float>& blood = states[1].pixel_coverage[kBlood];
    ASSERT_EQ(blood.size(), 40u);
    int stained = 0;
    for (float c : blood) stained += c == 1 ? 1 : 0;
    EXPECT_GE(stained, 1);
    EXPECT_LE(stained, 3);
    // The level is the stained share of all pixels, such as 3 / 40 = 0.075.
    EXPECT_FLOAT_EQ(states[1].material_levels[kBlood], float(stained) / 40);

    // Water over every pixel takes them all from blood; both fractions are recomputed.
    add_random_stains(target, 1, kWater, 1000);
    // 1000 is far more than the 40 pixels, so water ends up on all of them. Blood must fall to 0
    // and not keep the fraction from its own call.
    EXPECT_FLOAT_EQ(states[1].material_levels[kWater], 1.0f);
    EXPECT_FLOAT_EQ(states[1].material_levels[kBlood], 0.0f);
}

TEST_F(LuaWorldHooksStains, NothingWithoutPixelsOrForAMaterialThatDoesNotStain) {
    // A copy of the generator, compared at the end: a refused request may not even draw a random
    // number, since that would change the picks of later stains.
    const std::mt19937 start = rng;
    add_random_stains(target, 2, kBlood, 5);  // no stain pixels yet: the state is made, nothing else
    ASSERT_EQ(states.count(2), 1u);
    EXPECT_TRUE(states[2].pixel_coverage.empty());
    states[3].pixel_count = 10;
    add_random_stains(target, 3, kOil, 5);
    add_random_stains(target, 3, kAir, 5);
    // Blood does stain and the pixels exist, so here the negative amount alone stops the call.
    add_random_stains(target, 3, kBlood, -2);
    EXPECT_TRUE(states[3].material_levels.empty());
    EXPECT_EQ(rng, start);
}

}  // namespace
}  // namespace kr
