// Material damage over ticks: when the box around a slot is counted, when the
// gathered damage is applied, and how effects and healing change it.
#include "behaviours/material_damage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "behaviours/gpu_slots_fixture.h"
#include "data/material_table.h"
#include "spells/split_list_trimmed.h"

namespace kr {
namespace {

using Fields = std::map<std::string, std::string>;

TEST(MaterialDamage, SplitListTrimmed) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"acid", {"acid"}},
        {" acid , lava\t,\n", {"acid", "lava"}},
        {",,a,,b,", {"a", "b"}},
        {"ac id", {"acid"}},
        {"", {}},
        {" , ", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(split_list_trimmed(text), expected) << "'" << text << "'";
}

class MaterialDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        materials.load(R"(<Materials>
            <CellData name="air" wang_color="ff000000" />
            <CellData name="acid" cell_type="liquid" wang_color="ff8ef01e" />
            <CellData name="healium" cell_type="liquid" wang_color="ff10f0f0" />
        </Materials>)");
        acid = materials.find("acid")->index;
        healium = materials.find("healium")->index;
        fx.add(test::record_of_kind(EntityKind::player, 500, 500));  // slot 0, no player entity
    }

    // A walker at (x, y) with a damage model of the given fields.
    int add_creature(Fields model, float x = 100, float y = 100) {
        const int id = fx.add_entity(test::record_of_kind(EntityKind::walker, x, y));
        fx.world.add_component(id, "DamageModelComponent", std::move(model));
        return id;
    }
    int slot_of(int id) { return fx.world.find_entity(id)->gpu_slot; }
    int pending(int id) { return fx.host[size_t(slot_of(id))].x.x; }

    // Puts the material into the first `cells` cells of the 5 x 17 box around (x, y), row by row.
    void fill(int x, int y, int material, int cells) {
        for (int dy = -12; dy <= 4 && cells > 0; ++dy)
            for (int dx = -2; dx <= 2 && cells > 0; ++dx, --cells) grid[{x + dx, y + dy}] = material;
    }

    void tick(int frame) {
        fx.frame = frame;
        const MaterialDamageWorld w{fx.slots, materials,
                                    [this](int x, int y) {
                                        const auto it = grid.find({x, y});
                                        return it == grid.end() ? 0 : it->second;
                                    },
                                    frame, false};
        update_material_damage(states, w);
    }

    test::SlotsFixture fx;
    MaterialTable materials;
    MaterialDamageStates states;
    std::map<std::pair<int, int>, int> grid;
    int acid = 0, healium = 0;
};

// The first application frame at or after `from` for the entity.
int next_apply(int entity, int from) {
    while ((entity + from) % 15 != 0) ++from;
    return from;
}

TEST_F(MaterialDamageTest, StandingInAcidCountsEveryTickAndAppliesEvery15) {
    const int id = add_creature({});  // acid, 0.1 a cell by default
    fill(100, 100, acid, 10);
    const int first = next_apply(id, 1);
    for (int f = 1; f <= first + 15; ++f) {
        tick(f);
        if (f == first) {
            EXPECT_EQ(pending(id), f * 10 * 100) << "every tick so far counted 10 cells of 0.1";
        }
        if (f > first && f < first + 15) {
            EXPECT_EQ(pending(id), first * 1000) << f;
        }
    }
    EXPECT_EQ(pending(id), (first + 15) * 1000);
    EXPECT_EQ(fx.ent_writes().back(), std::make_pair(test::ent_byte(slot_of(id), ent_offset::x), size_t(4)));
}

TEST_F(MaterialDamageTest, OutOfAcidCountsOnlyEvery21TicksOrOnAMove) {
    const int id = add_creature({});
    // Damage applied plus damage still gathered: 1 hp for every count that found the 10 acid cells.
    auto accounted = [&] { return pending(id) / 1000.0 + states[id].gathered.at(0); };
    fill(100, 100, acid, 10);
    tick(1);
    grid.clear();
    tick(2);  // the tick after a contact still counts, and finds nothing
    fill(100, 100, acid, 10);
    for (int f = 3; f <= 22; ++f) tick(f);
    EXPECT_NEAR(accounted(), 1.0, 1e-9) << "no count without contact or movement before 21 ticks";
    tick(23);
    EXPECT_NEAR(accounted(), 2.0, 1e-9);
    tick(24);  // in contact again: every tick
    EXPECT_NEAR(accounted(), 3.0, 1e-9);

    grid.clear();
    for (int f = 25; f <= 30; ++f) tick(f);
    fill(101, 100, acid, 10);
    tick(31);
    EXPECT_NEAR(accounted(), 3.0, 1e-9);
    fx.host[size_t(slot_of(id))].a.x = 101.5f;  // a step into the next cell counts at once
    tick(32);
    EXPECT_NEAR(accounted(), 4.0, 1e-9);
}

TEST_F(MaterialDamageTest, FewerCellsThanTheMinimumDoNothing) {
    const int three = add_creature({}, 100, 100);
    const int four = add_creature({{"material_damage_min_cell_count", "4"}}, 300, 100);
    fill(100, 100, acid, 3);
    fill(300, 100, acid, 4);
    for (int f = 1; f <= 30; ++f) tick(f);
    EXPECT_EQ(pending(three), 0);
    EXPECT_GT(pending(four), 0);
}

TEST_F(MaterialDamageTest, EffectsScaleDamageButHealingPassesProtection) {
    struct Case {
        const char* effect;
        Fields model;
        int material;
        double per_application;  // hp a tick of 10 cells
    };
    const std::vector<Case> cases = {
        {"", {}, 0, 1.0},
        {"PROTECTION_ALL", {}, 0, 0.0},
        {"PROTECTION_DURING_TELEPORT", {}, 0, 0.0},
        {"WEAKNESS", {}, 0, 10.0},
        {"TELEPORTITIS", {}, 0, 0.8},
        {"", {{"materials_damage_proportional_to_maxhp", "1"}, {"max_hp", "4"}}, 0, 4.0},
        {"", {{"materials_damage", "0"}}, 0, 0.0},
        {"PROTECTION_ALL",
         {{"materials_that_damage", "healium"},
          {"materials_how_much_damage", "-0.5"},
          {"damage_multipliers.healing", "2"}},
         1,
         -10.0},
    };
    for (const Case& c : cases) {
        states.clear();
        grid.clear();
        const int id = add_creature(c.model);
        if (*c.effect) {
            const int holder = fx.world.create_entity("effect");
            fx.world.add_component(holder, "GameEffectComponent", {{"effect", c.effect}});
            fx.world.add_child(id, holder);
        }
        fill(100, 100, c.material ? healium : acid, 10);
        const int apply = next_apply(id, 1);
        for (int f = apply - 1; f <= apply; ++f) tick(f);  // two counts, one application
        EXPECT_EQ(pending(id), int(std::lround(2 * c.per_application * 1000))) << c.effect << " " << c.material;
        fx.world.kill_entity(id);
    }
}

TEST_F(MaterialDamageTest, ListsRebuildWithTheModelAndSkipUnknownMaterials) {
    // Unknown names are dropped with their values; a name without a value does nothing.
    const int id =
        add_creature({{"materials_that_damage", "lava_x, healium ,acid"}, {"materials_how_much_damage", "5,-0.1"}});
    fill(100, 100, acid, 10);
    const int apply = next_apply(id, 1);
    tick(apply);
    EXPECT_EQ(pending(id), 0);
    ASSERT_EQ(states[id].materials.size(), 2u);
    EXPECT_EQ(states[id].values, (std::vector<double>{-0.1, 0.0}));

    // A new damage model rebuilds the lists.
    const int old_model = fx.world.get_components(id, "DamageModelComponent", "", true).front();
    fx.world.remove_component(old_model);
    fx.world.add_component(id, "DamageModelComponent", {{"materials_how_much_damage", "0.2"}});
    tick(apply + 15);
    EXPECT_EQ(pending(id), 2000);
}

TEST_F(MaterialDamageTest, SkipsFreedSlotsPartsAndEntitiesWithoutAModel) {
    const int freed = add_creature({});
    fx.host[size_t(slot_of(freed))].st.w |= ent_flag::freed;
    const int part = add_creature({}, 100, 100);
    fx.host[size_t(slot_of(part))].st.x = int32_t(EntityKind::part);
    const int bare = fx.add_entity(test::record_of_kind(EntityKind::walker, 100, 100));
    fill(100, 100, acid, 10);
    for (int f = 1; f <= 30; ++f) tick(f);
    EXPECT_EQ(pending(freed), 0);
    EXPECT_EQ(pending(part), 0);
    EXPECT_EQ(pending(bare), 0);
    EXPECT_TRUE(fx.pending.empty());

    // The state of a dead entity goes at the next tick.
    const int live = add_creature({});
    tick(31);
    ASSERT_TRUE(states.count(live));
    fx.world.kill_entity(live);
    fx.host[size_t(slot_of(live))].st.w |= ent_flag::freed;  // as the kill hook frees its slot
    tick(32);
    EXPECT_FALSE(states.count(live));
}

}  // namespace
}  // namespace kr
