// Creatures that eat: the food count around the body, the start of a meal,
// the bites through the cell-edit list and their cap, the crumbs, the pause
// between meals and a prey that ends one.
#include <gtest/gtest.h>

#include "creature_ai_fixture.h"

namespace kr {
namespace {

using test::AiFixture;
using test::Fields;

struct Grazer : AiFixture {
    int soil = 0, crumbs = 0;
    int id = 0;
    explicit Grazer(Fields ai = {{"food_material", "soil"}, {"food_particle_effect_material", "crumb"}}) {
        materials.load(R"(<Materials>
            <CellData name="air" wang_color="ff000000" />
            <CellData name="soil" cell_type="solid" wang_color="ff604020" />
            <CellData name="crumb" cell_type="liquid" liquid_sand="1" wang_color="ff705030" />
        </Materials>)");
        // The indices are looked up after loading, because the cells, the edit records and the
        // particles all refer to materials by index.
        soil = materials.find("soil")->index;
        crumbs = materials.find("crumb")->index;
        ai.emplace("preferred_job", "x");
        id = hunter(100, 100, ai);
        rec(id).st.y = -1;  // facing left
    }
    // n food cells in the box around the body (x 97..103, y 96..104), the rest of the window empty.
    void food_cells(int n) {
        std::fill(cells.begin(), cells.end(), 0u);
        // The cells go down column 97 from row 96. The box ends at row 104, so up to nine of them
        // lie inside it.
        for (int i = 0; i < n; ++i) cells[size_t(96 + i) * kAiWindowWidth + 97] = uint32_t(soil);
    }
    // Steps until the meal starts (the draw lets one in three through); false when none did.
    bool until_meal(int ticks = 60) {
        // It returns right after the step that began the meal, so tick - 1 is the meal's first
        // tick for the caller.
        for (int i = 0; i < ticks; ++i) {
            step();
            if (state(id).state == ai_state::eating) return true;
        }
        return false;
    }
};

TEST(CreatureFeeding, FourFoodCellsMakeAMealThreeNone) {
    for (const int n : {3, 4}) {
        Grazer g;
        g.food_cells(n);
        EXPECT_EQ(g.until_meal(), n == 4) << n;
        // Below the threshold the count is not kept: three cells leave 0 in the state and nothing
        // written to the component's field.
        EXPECT_EQ(g.state(g.id).food_count, n == 4 ? 4 : 0);
        EXPECT_EQ(g.field(g.id, "mNearbyFoodCount"), n == 4 ? "4" : "");
    }
}

TEST(CreatureFeeding, AFoodMaterialOfZeroCountsNothing) {
    // Three ways to have no food: a material of zero, a creature that needs none, and a name the
    // material table does not hold.
    for (const Fields& ai : {Fields{{"food_material", "0"}}, Fields{{"food_material", "soil"}, {"needs_food", "0"}},
                             Fields{{"food_material", "sawdust"}}}) {
        Grazer g(ai);
        g.food_cells(10);
        EXPECT_FALSE(g.until_meal());
        EXPECT_EQ(g.state(g.id).food_count, 0);
    }
}

TEST(CreatureFeeding, AMealBitesAtTheMouthAndSpraysCrumbs) {
    Grazer g({{"food_material", "soil"},
              {"food_particle_effect_material", "crumb"},
              {"mouth_offset_x", "5"},
              {"mouth_offset_y", "2"}});
    // An empty animation is enough: its presence under this name selects it for the meal and lets
    // the bites spray crumbs.
    g.animations["eat"] = SpriteAnimation{};
    g.food_cells(8);
    ASSERT_TRUE(g.until_meal());
    EXPECT_EQ(g.creatures.idle_animation[size_t(g.slot_of(g.id))], "eat");
    // The first bite comes some ticks into the meal, so the loop waits for it and stops with the
    // first edit at hand.
    for (int i = 0; i < 30 && g.cell_edits.empty(); ++i) g.step();
    ASSERT_FALSE(g.cell_edits.empty());
    const EditRecord& e = g.cell_edits.front();
    // The mouth offset turns with the facing in x only: 100 - 5 = 95 across, but 100 + 2 = 102
    // down.
    EXPECT_EQ(e.x, 95.0f) << "5 pixels along its facing, left";
    EXPECT_EQ(e.y, 102.0f);
    EXPECT_EQ(e.radius, 3.0f);
    EXPECT_EQ(e.mode_a, 8.0f);
    EXPECT_EQ(e.mode, 9.0f);
    EXPECT_EQ(e.material, float(g.soil));
    EXPECT_FLOAT_EQ(e.rate, 0.05f);
    // The crumb material is stored here as its index plus one, unlike the eaten material above and
    // the particle request below, which hold the plain index.
    EXPECT_EQ(e.mode_b, float(g.crumbs + 1));
    EXPECT_GE(g.particles->count, 3u);
    EXPECT_EQ(g.particles->requests[0].material, g.crumbs);
}

TEST(CreatureFeeding, WithoutAnEatAnimationTheHeadIsLowered) {
    Grazer g;
    g.food_cells(8);
    ASSERT_TRUE(g.until_meal());
    // The meal itself does not depend on the animation; only the idle animation and the crumbs
    // differ.
    EXPECT_EQ(g.creatures.idle_animation[size_t(g.slot_of(g.id))], "lower_head");
    for (int i = 0; i < 30; ++i) g.step();
    EXPECT_EQ(g.particles->count, 0u) << "crumbs only with the eat animation";
}

TEST(CreatureFeeding, AFullEditListLeavesItEatingWithoutBites) {
    Grazer g;
    g.food_cells(8);
    ASSERT_TRUE(g.until_meal());
    // The list is filled directly to its cap of 250, so even a single bite would show as a larger
    // size.
    g.cell_edits.resize(250);
    for (int i = 0; i < 30; ++i) g.step();
    EXPECT_EQ(g.cell_edits.size(), 250u);
    // Thirty ticks are half of the 60 a meal lasts, so the state must still be eating unless the
    // full list had ended it.
    EXPECT_EQ(g.state(g.id).state, ai_state::eating);
}

TEST(CreatureFeeding, AfterAMealTheHeadRisesAndNoMealFor120Ticks) {
    Grazer g;
    g.food_cells(8);
    ASSERT_TRUE(g.until_meal());
    const int start = g.tick - 1;
    while (g.state(g.id).state == ai_state::eating) g.step();
    // The loop stops after the step that left the eating state, so this is the tick on which the
    // meal ended.
    const int end = g.tick - 1;
    EXPECT_EQ(end, start + 60);
    EXPECT_EQ(g.state(g.id).state, ai_state::raising_head);
    EXPECT_EQ(g.played.back(), "raise_head");
    // After a meal the field reads 0, while a creature that never found enough food leaves it
    // unwritten.
    EXPECT_EQ(g.field(g.id, "mNearbyFoodCount"), "0");
    EXPECT_TRUE(g.creatures.idle_animation[size_t(g.slot_of(g.id))].empty());
    // The 200 ticks cover the pause of 120 and leave about 80 for the draw that lets one try in
    // three through.
    ASSERT_TRUE(g.until_meal(200));
    EXPECT_GE(g.tick - 1, end + 120);
}

TEST(CreatureFeeding, APreyWithin40PixelsEndsTheMeal) {
    Grazer g;
    g.food_cells(8);
    ASSERT_TRUE(g.until_meal());
    const int prey = g.creature(130, 100);
    // The prey is planted straight into the state, 30 pixels from the body, so the test does not
    // depend on a scan finding it.
    g.state(g.id).prey_slot = g.slot_of(prey);
    g.step();
    g.step();
    EXPECT_EQ(g.state(g.id).state, ai_state::raising_head);
    // The food cells are still in place, so one more step shows that the creature does not go
    // straight back to eating.
    g.step();
    EXPECT_NE(g.state(g.id).state, ai_state::eating) << "no meal with a prey near";
}

}  // namespace
}  // namespace kr
