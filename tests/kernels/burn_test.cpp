// Fire through whole ticks: react passes fire, heat and air between cells,
// burn counts the burning cells down and ends them.
#include <gtest/gtest.h>

#include <cstdint>

#include "cell_world_fixture.h"
#include "gpu/cell_word.h"

namespace kr::test {
namespace {

const char* kFireMaterials =
    "<CellData name=\"air\"/>"
    "<CellData name=\"rock_static\" cell_type=\"solid\"/>"
    "<CellData name=\"fire\" cell_type=\"fire\" lifetime=\"8\" temperature_of_fire=\"40\" tags=\"[fire]\"/>"
    "<CellData name=\"smoke\" cell_type=\"gas\" density=\"0.1\" lifetime=\"200\"/>"
    "<CellData name=\"wood\" cell_type=\"solid\" burnable=\"1\" fire_hp=\"6\" autoignition_temperature=\"30\""
    " temperature_of_fire=\"40\" generates_smoke=\"90\" generates_flames=\"40\" on_fire_smoke_material=\"smoke\"/>"
    "<CellData name=\"ember_static\" cell_type=\"solid\" temperature_of_fire=\"60\" tags=\"[hot]\"/>"
    "<CellData name=\"peat\" cell_type=\"solid\" burnable=\"1\" fire_hp=\"10\" autoignition_temperature=\"30\""
    " requires_oxygen=\"0\"/>";

size_t burning(const CellWorld& w) {
    size_t n = 0;
    for (uint32_t c : w.cells) n += (c & kCellBurning) != 0;
    return n;
}

TEST(CellWorld, LitWoodBurnsAwayAndTheFireGoesOut) {
    CellWorld w(kFireMaterials);
    // A frame of one-cell beams: a floor beam with two posts, lit at the left.
    const int x0 = 200, y0 = 300, len = 24;
    w.fill(x0, y0, len, 1, "wood");
    for (int post = 0; post < 2; ++post) w.fill(x0 + 6 + 10 * post, y0 - 6, 1, 6, "wood");
    w.fill(x0 - 2, y0 - 1, 2, 2, "fire");
    w.upload();
    const size_t wood0 = w.count("wood");

    w.run_ticks(8);
    w.read_back();
    EXPECT_GT(burning(w), 0u) << "the fire has caught";
    EXPECT_LT(w.count("wood"), wood0);
    // Fire travelled along the beam: the left half is spent, the far end not yet reached.
    int left_wood = 0;
    for (int x = x0; x < x0 + 4; ++x) left_wood += int(w.material_at(x, y0)) == w.material("wood");
    EXPECT_LT(left_wood, 4);
    EXPECT_EQ(int(w.material_at(x0 + len - 1, y0)), w.material("wood"));
    // Smoke rises: it is found above the beam, none below it.
    size_t above = 0, below = 0;
    const int smoke = w.material("smoke");
    for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 1024; ++x)
            if (int(w.material_at(x, y)) == smoke) ++(y < y0 ? above : below);
    EXPECT_GT(above, 0u);
    EXPECT_GT(above, 4 * below);

    w.run_ticks(48);
    w.read_back();
    EXPECT_EQ(w.count("wood"), 0u) << "the whole frame is consumed";
    EXPECT_EQ(w.count("fire"), 0u) << "the flames run out of lifetime";
    EXPECT_EQ(burning(w), 0u);
}

// A hot stone beside a burnable block inside a rock box: with the lid open the
// block burns, sealed it does not, unless its material burns without air.
TEST(CellWorld, BurningNeedsOxygenWhereTheMaterialSaysSo) {
    struct Case {
        const char* fuel;
        bool sealed;
        bool burns;
    } cases[] = {{"wood", true, false}, {"wood", false, true}, {"peat", true, true}};
    CellWorld w(kFireMaterials);
    for (int k = 0; k < 3; ++k) {
        const int x = 100 + 40 * k, y = 200;
        w.fill(x, y, 12, 7, "rock_static");
        w.fill(x + 1, y + 1, 10, 1, cases[k].fuel);
        w.fill(x + 1, y + 2, 10, 4, "ember_static");
        if (!cases[k].sealed) w.fill(x + 1, y, 10, 1, "air");
    }
    w.upload();
    w.run_ticks(20);
    w.read_back();
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(testing::Message() << cases[k].fuel << (cases[k].sealed ? " sealed" : " open"));
        const int x = 100 + 40 * k, y = 200;
        const int fuel = w.material(cases[k].fuel);
        int left = 0;
        bool lit = false;
        for (int xx = x + 1; xx < x + 11; ++xx) {
            left += int(w.material_at(xx, y + 1)) == fuel;
            lit |= (w.cell(xx, y + 1) & kCellBurning) != 0;
        }
        if (cases[k].burns) {
            EXPECT_LT(left, 10);
        } else {
            EXPECT_EQ(left, 10);
            EXPECT_FALSE(lit);
        }
    }
}

}  // namespace
}  // namespace kr::test
