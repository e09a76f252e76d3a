/*
 * Checks the rows that build_material_effect_tables writes for each material into one flat word
 * buffer, and the projectile types it registers for materials that explode. Rows does the whole
 * setup in its constructor; a test makes a MaterialTable from XML, builds Rows on it and reads
 * words at the offsets the layout gives. The first word of an explosion row leads to a type, and
 * the type to its ProjectileKind and its record in the bound FxTables. The MaterialTable must
 * outlive the Rows, whose material lookup holds a reference to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/startup/material_effect_tables.h"
#include "data/fixtures/final_material_table.h"
#include "data/material_gpu.h"
#include "data/wak.h"
#include "spells/fx_tables.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"
#include "spells/spawn_records.h"
#include "spells/sprite_cache.h"

namespace kr {
namespace {

using test::final_material_table;

// The effect rows of a table, built as the start-up builds them: a projectile
// system over host buffers and a sprite cache over the demo game's archive.
struct Rows {
    explicit Rows(const MaterialTable& t) : Rows(t, MatTablesLayout{t.size()}.word_count()) {}
    // The words start as 0xDEADBEEF rather than zero, so a zero read later was written by the
    // builder and a word it left alone can be recognised.
    Rows(const MaterialTable& t, size_t word_count)
        : words(word_count, 0xDEADBEEFu),
          at{t.size()},
          wak(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak"),
          sprites(wak),
          fx_tables(kFxTablesBytes),
          pool(kFxPoolWords),
          spawn(kSpawnBufferBytes) {
        install_material_queries(sprites, t);
        // Gives -1 for a name the table lacks, the same value the type record carries when no
        // material is created.
        projectiles.material_index = [&t](const std::string& name) {
            const MaterialDef* m = t.find(name);
            return m ? m->index : -1;
        };
        // The buffers are bound before the build, because the type words that type_word reads back
        // live in fx_tables.
        projectiles.bind_buffers(fx_tables, pool, spawn);
        build_material_effect_tables(t, sprites, projectiles, kinds, words);
    }
    // The buffer holds raw 32-bit words; the float values in it are read by their bits, not
    // converted.
    float f(size_t w) const { return std::bit_cast<float>(words[w]); }
    // The word of the type's record in the bound FxTables.
    uint32_t type_word(int type, int word) const { return projectiles.tables->types[type].t[word / 4].w[word % 4]; }

    // Members are initialised in this order whatever the constructor's list says, so wak has to
    // stay above sprites, which is built from it.
    std::vector<uint32_t> words;
    EffectTablesLayout at;
    Wak wak;
    SpriteCache sprites;
    std::vector<std::byte> fx_tables;
    std::vector<uint32_t> pool;
    std::vector<std::byte> spawn;
    ProjectileSystem projectiles{false};
    // A deque keeps its elements in place when it grows at the end, so pointers to kinds stay
    // valid; ExplosionRows compares such addresses.
    std::deque<ProjectileKind> kinds;
};

// The materials cover the edge cases: wood burns but has no explosion, gunpowder sets only a
// damage and names a flame material that is not in the table, and tnt sets the explosion fields to
// values unlike the defaults.
const char* kMaterials =
    "<CellData name=\"air\"/>"
    "<CellData name=\"fire\" cell_type=\"fire\"/>"
    "<CellData name=\"smoke\" cell_type=\"gas\"/>"
    "<CellData name=\"wood\" cell_type=\"solid\" on_fire_flame_material=\"fire\" on_fire_smoke_material=\"smoke\""
    " solid_friction=\"0.7\" solid_restitution=\"0.05\"/>"
    "<CellData name=\"gunpowder\" on_fire_flame_material=\"plasma\"><ExplosionConfig damage=\"5\"/></CellData>"
    "<CellData name=\"tnt\"><ExplosionConfig cell_explosion_power=\"7\" create_cell_probability=\"25\""
    " damage=\"0.5\" ray_energy=\"90000\" explosion_radius=\"12\" max_durability_to_destroy=\"14\""
    " stains_enabled=\"0\" damage_mortals=\"0\" knockback_force=\"3\" create_cell_material=\"fire\""
    " sparks_enabled=\"1\"/></CellData>";

// An explosion row is four floats: type plus one, cell power, create probability, damage.
// Gunpowder leaves power and probability unset and gets 1 and 100.
TEST(EffectTables, ExplosionRows) {
    const MaterialTable t = final_material_table(kMaterials);
    const Rows r(t);
    struct Case {
        const char* name;
        bool explodes;
        float power, create, damage;
    } cases[] = {
        {"wood", false, 0, 0, 0},  // no explosion config
        {"gunpowder", true, 1, 100, 5},
        {"tnt", true, 7, 25, 0.5f},
    };
    std::vector<const ProjectileKind*> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t e = r.at.explosion(size_t(t.find(c.name)->index));
        EXPECT_EQ(r.f(e + 1), c.power);
        EXPECT_EQ(r.f(e + 2), c.create);
        EXPECT_EQ(r.f(e + 3), c.damage);
        if (!c.explodes) {
            EXPECT_EQ(r.f(e), 0.0f);
            continue;
        }
        // The row stores the type plus one so that 0 can mean no explosion: a first word of 1 is
        // type 0.
        const int type = int(r.f(e)) - 1;
        const ProjectileKind* kind = r.projectiles.types().kind_of_type(type);
        ASSERT_NE(kind, nullptr) << "the row's type is registered";
        // Compares addresses, not contents: the registry must point at the element in the list
        // itself, not at an equal copy.
        EXPECT_NE(std::find_if(r.kinds.begin(), r.kinds.end(), [&](const ProjectileKind& k) { return &k == kind; }),
                  r.kinds.end())
            << "its kind is one of the list";
        seen.push_back(kind);
    }
    EXPECT_EQ(r.kinds.size(), 2u) << "a plain material adds no kind";
    EXPECT_EQ(r.projectiles.types().type_count(), 2);
    EXPECT_NE(seen[0], seen[1]);
}

// The explosion-only kinds and the type words the set-off disc reads.
TEST(EffectTables, ExplosionKinds) {
    const MaterialTable t = final_material_table(kMaterials);
    const Rows r(t);
    const int powder_type = int(r.f(r.at.explosion(size_t(t.find("gunpowder")->index)))) - 1;
    const int tnt_type = int(r.f(r.at.explosion(size_t(t.find("tnt")->index)))) - 1;
    const ProjectileKind& powder = *r.projectiles.types().kind_of_type(powder_type);
    const ProjectileKind& tnt = *r.projectiles.types().kind_of_type(tnt_type);

    // gunpowder sets only the damage: the start-up's defaults, not the record's.
    struct Expected {
        const ProjectileKind& kind;
        float damage, radius, durability, energy, knockback;
        bool stains, mortals;
        const char* created;
        float probability;
        bool visible;
    } expected[] = {
        {powder, 5, 0, 10, 20000, 1, true, true, "", 0, false},
        {tnt, 0.5f, 12, 14, 90000, 3, false, false, "fire", 25, true},
    };
    for (const Expected& x : expected) {
        SCOPED_TRACE(x.created);
        const ProjectileKind& k = x.kind;
        EXPECT_TRUE(k.explodes);
        EXPECT_EQ(k.explosion_damage, x.damage);
        EXPECT_EQ(k.explosion_radius, x.radius);
        EXPECT_EQ(k.max_durability_to_destroy, x.durability);
        EXPECT_EQ(k.ray_energy, x.energy);
        EXPECT_EQ(k.explosion_knockback_force, x.knockback);
        EXPECT_EQ(k.stains_enabled, x.stains);
        EXPECT_EQ(k.damage_mortals, x.mortals);
        EXPECT_EQ(k.create_cell_material, x.created);
        EXPECT_EQ(k.create_cell_probability, x.probability) << "0 unless set in the kind, 100 in the row";
        EXPECT_EQ(k.explosion_anim.radius, x.radius) << "the visual comes from the same config";
        EXPECT_EQ(k.explosion_anim.visible, x.visible);
    }

    // Words count flat through the record's groups of four, so word 10 is t[2].w[2].
    auto fw = [&](int type, int word) { return std::bit_cast<float>(r.type_word(type, word)); };
    EXPECT_EQ(fw(tnt_type, 8), 12.0f);
    // Word 10 packs two values: the durability, plus 4096 when stains are enabled. Tnt gives 14,
    // gunpowder 4096 + 10 = 4106.
    EXPECT_EQ(fw(tnt_type, 10), 14.0f) << "no stains";
    // Word 11 is an integer material index, so it is read without the float cast; -1 stands for no
    // material.
    EXPECT_EQ(int(r.type_word(tnt_type, 11)), t.find("fire")->index);
    // The percentage becomes a fraction here: 25 in the config is 0.25 in the record.
    EXPECT_EQ(fw(tnt_type, 12), 0.25f);
    EXPECT_EQ(fw(powder_type, 10), 4096.0f + 10.0f);
    EXPECT_EQ(int(r.type_word(powder_type, 11)), -1);
}

// Past the 512th type a material keeps a zero row and adds no kind.
TEST(EffectTables, FullTypeTableLeavesTheRestWithoutExplosion) {
    // 514 exploding materials are two more than fit: boom0 to boom511 take types 0 to 511, so the
    // last of them stores 512 in its row.
    std::string xml = "<CellData name=\"air\"/>";
    for (int i = 0; i < 514; ++i)
        xml += "<CellData name=\"boom" + std::to_string(i) + "\"><ExplosionConfig damage=\"1\"/></CellData>";
    const MaterialTable t = final_material_table(xml);
    const Rows r(t);
    EXPECT_EQ(r.kinds.size(), 512u);
    EXPECT_EQ(r.f(r.at.explosion(size_t(t.find("boom511")->index))), 512.0f);
    // All four words must be zero, not the fill pattern: the builder has to clear the rows of
    // materials it gives no type.
    for (const char* name : {"boom512", "boom513"})
        for (size_t k = 0; k < 4; ++k) EXPECT_EQ(r.words[r.at.explosion(size_t(t.find(name)->index)) + k], 0u);
}

TEST(EffectTables, FireAndSurfaceRows) {
    const MaterialTable t = final_material_table(kMaterials);
    const Rows r(t);
    const size_t wood = size_t(t.find("wood")->index), powder = size_t(t.find("gunpowder")->index);
    // Flame and smoke are stored as material index plus one, which leaves 0 for none, whether the
    // property is absent or its name is unknown.
    EXPECT_EQ(r.f(r.at.fire(wood)), float(t.find("fire")->index + 1));
    EXPECT_EQ(r.f(r.at.fire(wood) + 1), float(t.find("smoke")->index + 1));
    EXPECT_EQ(r.f(r.at.fire(powder)), 0.0f) << "a flame material the table lacks";
    EXPECT_EQ(r.f(r.at.fire(powder) + 1), 0.0f) << "no smoke property";
    EXPECT_EQ(r.f(r.at.surface(wood)), 0.7f);
    EXPECT_EQ(r.f(r.at.surface(wood) + 1), 0.05f);
    // Gunpowder sets neither surface property, so these are the defaults, 0.3 for friction and 0.2
    // for restitution.
    EXPECT_EQ(r.f(r.at.surface(powder)), 0.3f);
    // A surface row is two words, so the last one plus 2 is the first tag mask, which must still
    // hold the fill pattern.
    EXPECT_EQ(r.f(r.at.surface(powder) + 1), 0.2f);
    // The rows end where the tag masks begin.
    EXPECT_EQ(r.at.surface(t.size() - 1) + 2, MatTablesLayout{t.size()}.tag_masks());
    EXPECT_EQ(r.words[MatTablesLayout{t.size()}.tag_masks()], 0xDEADBEEFu);
}

// The buffer is sized for one material more than the table has. The build runs inside the Rows
// constructor, so the exception leaves from there.
TEST(EffectTables, RefusesATableOfAnotherSize) {
    const MaterialTable t = final_material_table(kMaterials);
    EXPECT_THROW(Rows(t, MatTablesLayout{t.size() + 1}.word_count()), std::invalid_argument);
}

}  // namespace
}  // namespace kr
