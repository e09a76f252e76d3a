#include <gtest/gtest.h>

#include <bit>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/startup/material_effect_tables.h"
#include "data/fixtures/final_material_table.h"
#include "data/material_gpu.h"

namespace kr {
namespace {

using test::final_material_table;

struct Rows {
    std::vector<uint32_t> words;
    EffectTablesLayout at;
    float f(size_t w) const { return std::bit_cast<float>(words[w]); }
};

Rows effect_rows(const MaterialTable& t) {
    Rows r{std::vector<uint32_t>(MatTablesLayout{t.size()}.word_count(), 0xDEADBEEFu), EffectTablesLayout{t.size()}};
    build_material_effect_tables(t, r.words);
    return r;
}

const char* kMaterials =
    "<CellData name=\"air\"/>"
    "<CellData name=\"fire\" cell_type=\"fire\"/>"
    "<CellData name=\"smoke\" cell_type=\"gas\"/>"
    "<CellData name=\"wood\" cell_type=\"solid\" on_fire_flame_material=\"fire\" on_fire_smoke_material=\"smoke\""
    " solid_friction=\"0.7\" solid_restitution=\"0.05\"/>"
    "<CellData name=\"gunpowder\" on_fire_flame_material=\"plasma\"><ExplosionConfig damage=\"5\"/></CellData>"
    "<CellData name=\"tnt\"><ExplosionConfig cell_explosion_power=\"7\" create_cell_probability=\"25\""
    " damage=\"0.5\" ray_energy=\"90000\"/></CellData>";

TEST(EffectTables, ExplosionRows) {
    const MaterialTable t = final_material_table(kMaterials);
    const Rows r = effect_rows(t);
    struct Case {
        const char* name;
        float type_plus_one, power, create, damage;
    } cases[] = {
        {"wood", 0, 0, 0, 0},  // no explosion config: the row stays zero
        {"gunpowder", kMaterialExplosionType + 1.0f, 1, 100, 5},
        {"tnt", kMaterialExplosionType + 1.0f, 7, 25, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t e = r.at.explosion(size_t(t.find(c.name)->index));
        if (c.type_plus_one == 0) {
            for (size_t k = 0; k < 4; ++k) EXPECT_EQ(r.words[e + k], 0xDEADBEEFu) << "row of a plain material written";
            continue;
        }
        EXPECT_EQ(r.f(e), c.type_plus_one);
        EXPECT_EQ(r.f(e + 1), c.power);
        EXPECT_EQ(r.f(e + 2), c.create);
        EXPECT_EQ(r.f(e + 3), c.damage);
    }
}

TEST(EffectTables, FireAndSurfaceRows) {
    const MaterialTable t = final_material_table(kMaterials);
    const Rows r = effect_rows(t);
    const size_t wood = size_t(t.find("wood")->index), powder = size_t(t.find("gunpowder")->index);
    EXPECT_EQ(r.f(r.at.fire(wood)), float(t.find("fire")->index + 1));
    EXPECT_EQ(r.f(r.at.fire(wood) + 1), float(t.find("smoke")->index + 1));
    EXPECT_EQ(r.f(r.at.fire(powder)), 0.0f) << "a flame material the table lacks";
    EXPECT_EQ(r.f(r.at.fire(powder) + 1), 0.0f) << "no smoke property";
    EXPECT_EQ(r.f(r.at.surface(wood)), 0.7f);
    EXPECT_EQ(r.f(r.at.surface(wood) + 1), 0.05f);
    EXPECT_EQ(r.f(r.at.surface(powder)), 0.3f);
    EXPECT_EQ(r.f(r.at.surface(powder) + 1), 0.2f);
    // The rows end where the tag masks begin.
    EXPECT_EQ(r.at.surface(t.size() - 1) + 2, MatTablesLayout{t.size()}.tag_masks());
    EXPECT_EQ(r.words[MatTablesLayout{t.size()}.tag_masks()], 0xDEADBEEFu);
}

TEST(EffectTables, RefusesATableOfAnotherSize) {
    const MaterialTable t = final_material_table(kMaterials);
    std::vector<uint32_t> words(MatTablesLayout{t.size() + 1}.word_count());
    EXPECT_THROW(build_material_effect_tables(t, words), std::invalid_argument);
}

TEST(EffectTables, BodyMaterials) {
    const MaterialTable t = final_material_table(
        "<CellData name=\"air\"/>"
        "<CellData name=\"wood_body\" solid_static_type=\"0\"/>"
        "<CellData name=\"steel_body\" solid_static_type=\"2\"/>"
        "<CellData name=\"wood\" convert_to_box2d_material=\"wood_body\"/>"
        "<CellData name=\"steel\" convert_to_box2d_material=\"steel_body\"/>"
        "<CellData name=\"ghost\" convert_to_box2d_material=\"nothing\"/>"
        "<CellData name=\"blank\" convert_to_box2d_material=\"\"/>");
    const BodyMaterialTable b = build_body_material_table(t);
    ASSERT_EQ(b.target.size(), t.size());
    EXPECT_TRUE(b.any);
    EXPECT_EQ(b.target[size_t(t.find("wood")->index)], t.find("wood_body")->index);
    EXPECT_EQ(b.static_target[size_t(t.find("wood")->index)], 0);
    EXPECT_EQ(b.target[size_t(t.find("steel")->index)], t.find("steel_body")->index);
    EXPECT_EQ(b.static_target[size_t(t.find("steel")->index)], 1);
    EXPECT_EQ(b.target[size_t(t.find("ghost")->index)], 0);
    EXPECT_EQ(b.target[size_t(t.find("blank")->index)], 0);
    EXPECT_FALSE(build_body_material_table(final_material_table("<CellData name=\"air\"/>")).any);
}

}  // namespace
}  // namespace kr
