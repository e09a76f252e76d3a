// Creatures' herds and ranged attacks in their GPU records.
#include <gtest/gtest.h>

#include <filesystem>

#include "behaviours/gpu_mirror.h"
#include "entities/gpu_entity_table.h"
#include "gpu_slots_fixture.h"
#include "lua/genome_relations.h"
#include "spells/frame/ranged_shots.h"
#include "spells/frame/single_shot_rows.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_state_fixture.h"

namespace kr {
namespace {

TEST(GpuHerds, CreatureRecordsCarryTheirHerdPlusOne) {
    const Wak demo(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak");
    load_genome_relations(demo);
    ASSERT_EQ(herd_id_from_name("kr_slime"), 3);
    GpuEntityTable table(&demo);
    table.herd_id_from_name = [](const std::string& name) { return herd_id_from_name(name); };
    const int player = table.spawn_from_xml({"data/entities/player.xml", 100, 100, {}}, true, false);
    const int slime = table.spawn_from_xml({"data/entities/animals/kr_slime.xml", 200, 100, {}}, false, false);
    ASSERT_GE(player, 0);
    ASSERT_GE(slime, 0);
    EXPECT_EQ(table.ents[size_t(player)].ex8.y, 1);
    EXPECT_EQ(table.ents[size_t(slime)].ex8.y, 4);
}

const std::map<std::string, std::string> kShots = {
    {"data/shots/spit.xml",
     R"(<Entity><ProjectileComponent speed_min="60" speed_max="120"/><VelocityComponent gravity_y="30"/></Entity>)"},
    {"data/shots/dart.xml", "<Entity><ProjectileComponent/></Entity>"},
};

struct RangedRows : ::testing::Test, test::SlotsFixture, test::ProjectileStateFixture {
    RangedShotCache cache;
    RangedRows() : ProjectileStateFixture(world, kShots) {
        slots.new_ranged_shot = [this](const std::string& file) { return ranged_shot_of(p, file); };
        add(test::record_of_kind(EntityKind::player));  // slot 0
    }
    int creature() {
        EntityState r = test::record_of_kind(EntityKind::walker);
        r.rg.x = -1;
        const int id = add_entity(r);
        world.create_component(id, "AnimalAIComponent", {});
        return id;
    }
    EntityState& record(int entity) { return host[size_t(world.find_entity(entity)->gpu_slot)]; }
    void shoots(int entity, const std::string& file) {
        const int ai = world.get_components(entity, "AnimalAIComponent", "", true).front();
        world.find_component(ai)->fields["attack_ranged_entity_file"] = file;
        sync_component_value_to_gpu(slots, entity, "AnimalAIComponent", "attack_ranged_entity_file");
    }
};

TEST_F(RangedRows, RowsComeOnePerProjectileFile) {
    table.creature_projectiles = {{.file = "data/shots/spit.xml"}, {.file = "data/shots/spit.xml"},
                                  {.file = "data/shots/dart.xml"}};
    EntityState a, b, c, far;
    a.rg.x = 0;
    b.rg.x = 1;
    c.rg.x = 2;
    far.rg.x = 3;
    resolve_ranged_attack(slots, cache, a);
    resolve_ranged_attack(slots, cache, b);
    resolve_ranged_attack(slots, cache, c);
    resolve_ranged_attack(slots, cache, far);
    EXPECT_GE(a.rg.x, 0);
    EXPECT_EQ(b.rg.x, a.rg.x);
    EXPECT_NE(c.rg.x, a.rg.x);
    EXPECT_EQ(far.rg.x, -1);
    const ProjectileKind& spit = p.kinds->get("data/shots/spit.xml");
    EXPECT_FLOAT_EQ(a.ex2.x, (spit.speed_min + spit.speed_max) / 2);
    EXPECT_FLOAT_EQ(a.ex2.y, spit.gravity_y);

    // The field rule takes the same row, however often the file is set.
    const int shooter = creature();
    shoots(shooter, "data/shots/spit.xml");
    EXPECT_EQ(record(shooter).rg.x, a.rg.x);
    shoots(shooter, "data/shots/dart.xml");
    shoots(shooter, "data/shots/dart.xml");
    EXPECT_EQ(record(shooter).rg.x, c.rg.x);
}

TEST_F(RangedRows, ManyChangesDoNotUseUpTheRows) {
    const int shooter = creature();
    for (int i = 0; i < 200; ++i) shoots(shooter, i % 2 ? "data/shots/spit.xml" : "data/shots/dart.xml");
    EXPECT_GE(record(shooter).rg.x, 0);
    EXPECT_GE(single_shot_row(p, "data/shots/other.xml"), 0);  // rows are left for other files
}

}  // namespace
}  // namespace kr
