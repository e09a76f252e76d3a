// A ray of an explosion that reaches an explosive cell sets it off: the cell
// blasts a disc with its material explosion type's radius and durability
// limit, and the cells the disc empties become the type's create-cell material.
#include <cstring>

#include "cell_world_fixture.h"
#include "gpu/edits_record.h"

namespace kr::test {
namespace {

// Power 4 would mean a disc of 16 cells were the radius taken from it.
constexpr std::string_view kSetOffMaterials = R"(
  <CellData name="air" />
  <CellData name="rock" cell_type="solid" wang_color="ff808080" />
  <CellData name="granite" cell_type="solid" durability="20" wang_color="ff505050" />
  <CellData name="slag" cell_type="solid" wang_color="ff403020" />
  <CellData name="charge" cell_type="solid" wang_color="ffff2020"><ExplosionConfig cell_explosion_power="4"
    explosion_radius="5" create_cell_material="slag" create_cell_probability="100"/></CellData>
  <CellData name="half_charge" cell_type="solid" wang_color="ffff4020"><ExplosionConfig cell_explosion_power="4"
    explosion_radius="5" create_cell_material="slag" create_cell_probability="50"/></CellData>
  <CellData name="dud" cell_type="solid" wang_color="ffff6020"><ExplosionConfig cell_explosion_power="4"
    explosion_radius="5"/></CellData>
)";

TEST(EffectTables, SetOffCellBlastsItsTypesRadiusAndFillsWithItsCreatedMaterial) {
    CellWorld w(kSetOffMaterials);
    w.fill(40, 40, 700, 200, "rock");
    const struct Case {
        const char* charge;
        int x;                      // the charge sits at (x, 100), 10 cells right of its blast's centre
        double slag_min, slag_max;  // share of the disc's emptied cells that become slag
    } cases[] = {{"charge", 110, 1.0, 1.0}, {"half_charge", 310, 0.25, 0.75}, {"dud", 510, 0.0, 0.0}};
    std::vector<EditRecord> blasts;
    for (const Case& c : cases) {
        w.cell(c.x, 100) = uint32_t(w.material(c.charge));
        w.cell(c.x + 4, 100) = uint32_t(w.material("granite"));  // beyond the blast, too durable for the charge
        // Durability limit 30: the blast itself would take granite; the charge's type stops at 10.
        blasts.push_back({c.x - 9.5f, 100.5f, 10.0f, 30.0f, 2.0f, -1.0f, 0.0f, 0.0f});
    }
    w.upload();
    const uint32_t count = uint32_t(blasts.size());
    std::memcpy(w.mapped.editsPtr, &count, 4);
    std::memcpy(static_cast<uint8_t*>(w.mapped.editsPtr) + kEditsHeaderBytes, blasts.data(),
                blasts.size() * sizeof(EditRecord));
    w.inputs.edit_count = count;
    w.run_ticks(1);
    w.read_back();

    const uint32_t rock = uint32_t(w.material("rock")), slag = uint32_t(w.material("slag"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charge);
        int disc = 0, made = 0, left_in_disc = 0, gone_past_disc = 0;
        for (int dy = -16; dy <= 16; ++dy)
            for (int dx = -16; dx <= 16; ++dx) {
                const int x = c.x + dx, y = 100 + dy;
                const uint32_t m = w.material_at(x, y);
                const int d2 = dx * dx + dy * dy;
                const float bx = x + 0.5f - (c.x - 9.5f), by = y + 0.5f - 100.5f;
                const bool past_blast = bx * bx + by * by > 12.0f * 12.0f;
                if (d2 <= 25 && !(dx == 4 && dy == 0)) {
                    ++disc;
                    made += m == slag;
                    left_in_disc += m != slag && m != 0u;
                } else if (d2 > 25 && past_blast && m != rock) {
                    ++gone_past_disc;
                }
            }
        EXPECT_EQ(left_in_disc, 0) << "the whole disc of radius 5 is emptied";
        EXPECT_EQ(gone_past_disc, 0) << "nothing beyond the type's radius goes";
        EXPECT_GE(made, int(c.slag_min * disc));
        EXPECT_LE(made, int(c.slag_max * disc));
        EXPECT_EQ(w.material_at(c.x + 4, 100), uint32_t(w.material("granite")))
            << "the type's durability limit, not the blast's";
    }
}

}  // namespace
}  // namespace kr::test
