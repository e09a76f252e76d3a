// Creatures' herds and ranged attacks in their GPU records, and the jump trail of a projectile twin.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include "behaviours/gpu_mirror.h"
#include "entities/gpu_entity_table.h"
#include "gpu_slots_fixture.h"
#include "lua/genome_relations.h"
#include "spells/frame/ranged_shots.h"
#include "spells/frame/single_shot_rows.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_kind.h"
#include "spells/projectile_state_fixture.h"
#include "spells/twin_fixture.h"

namespace kr {
namespace {

// Checks values that reach GPU records from entity data: the herd at spawn, the ranged attack's
// projectile type, and the launches and position writes of a moved projectile twin. The RangedRows
// tests reach the same type in two ways, by resolving an index in the record and by setting the
// file field and syncing it, and both must agree. The trail test moves a bound twin and calls the
// mirror, which takes the start from the read-back record or from an earlier jump in the same
// frame.
TEST(GpuHerds, CreatureRecordsCarryTheirHerdPlusOne) {
    const Wak demo(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak");
    // The relations have to be loaded before a herd name is looked up, here and in the spawns
    // below.
    load_genome_relations(demo);
    ASSERT_EQ(herd_id_from_name("kr_slime"), 3);
    GpuEntityTable table(&demo);
    // Set before the spawns, since the table resolves the herd name through it while building a
    // record.
    table.herd_id_from_name = [](const std::string& name) { return herd_id_from_name(name); };
    const int player = table.spawn_from_xml({"data/entities/player.xml", 100, 100, {}}, true, false);
    const int slime = table.spawn_from_xml({"data/entities/animals/kr_slime.xml", 200, 100, {}}, false, false);
    ASSERT_GE(player, 0);
    ASSERT_GE(slime, 0);
    EXPECT_EQ(table.ents[size_t(player)].ex8.y, 1);
    // Herd 3 is stored as 4, just as the player's herd 0 is stored as 1.
    EXPECT_EQ(table.ents[size_t(slime)].ex8.y, 4);
}

// The first file has speeds and gravity that can be recognised in a record; the second leaves
// everything at its defaults and gives a different kind.
const std::map<std::string, std::string> kShots = {
    {"data/shots/spit.xml",
     R"(<Entity><ProjectileComponent speed_min="60" speed_max="120"/><VelocityComponent gravity_y="30"/></Entity>)"},
    {"data/shots/dart.xml", "<Entity><ProjectileComponent/></Entity>"},
};

// The order of the bases matters: SlotsFixture must be built first because ProjectileStateFixture
// receives its world. The constructor routes requests for a new ranged shot to ranged_shot_of and
// fills slot 0 with the player, so creatures come after it.
struct RangedRows : ::testing::Test, test::SlotsFixture, test::ProjectileStateFixture {
    RangedShotCache cache;
    RangedRows() : ProjectileStateFixture(world, kShots) {
        slots.new_ranged_shot = [this](const std::string& file) { return ranged_shot_of(p, file); };
        add(test::record_of_kind(EntityKind::player));  // slot 0
    }
    int creature() {
        EntityState r = test::record_of_kind(EntityKind::walker);
        // -1 stands for no ranged attack until a file is set.
        r.rg.x = -1;
        const int id = add_entity(r);
        world.create_component(id, "AnimalAIComponent", {});
        return id;
    }
    EntityState& record(int entity) { return host[size_t(world.find_entity(entity)->gpu_slot)]; }
    void shoots(int entity, const std::string& file) {
        const int ai = world.get_components(entity, "AnimalAIComponent", "", true).front();
        world.find_component(ai)->fields["attack_ranged_entity_file"] = file;
        // The assignment above changes only the component's map; this call carries the value on
        // into the GPU record.
        sync_component_value_to_gpu(slots, entity, "AnimalAIComponent", "attack_ranged_entity_file");
    }
};

TEST_F(RangedRows, RowsComeOnePerProjectileFile) {
    // The first two entries name the same file on purpose, so two different indices must end at
    // one type.
    table.creature_projectiles = {{.file = "data/shots/spit.xml"}, {.file = "data/shots/spit.xml"},
                                  {.file = "data/shots/dart.xml"}};
    EntityState a, b, c, far;
    a.rg.x = 0;
    b.rg.x = 1;
    c.rg.x = 2;
    // Before resolving, rg.x is an index into the list above; afterwards it holds the projectile
    // type. Index 3 is past the end of three entries and must become -1.
    far.rg.x = 3;
    resolve_ranged_attack(slots, cache, a);
    resolve_ranged_attack(slots, cache, b);
    resolve_ranged_attack(slots, cache, c);
    resolve_ranged_attack(slots, cache, far);
    EXPECT_EQ(a.rg.x, p.system->types().type_of(p.kinds->get("data/shots/spit.xml"))) << "the kind's type";
    EXPECT_EQ(b.rg.x, a.rg.x);
    EXPECT_NE(c.rg.x, a.rg.x);
    EXPECT_EQ(far.rg.x, -1);
    const ProjectileKind& spit = p.kinds->get("data/shots/spit.xml");
    // The record gets the mean speed, (60 + 120) / 2 = 90 for this file.
    EXPECT_FLOAT_EQ(a.ex2.x, (spit.speed_min + spit.speed_max) / 2);
    EXPECT_FLOAT_EQ(a.ex2.y, spit.gravity_y);

    // The field rule takes the same row, however often the file is set.
    const int shooter = creature();
    shoots(shooter, "data/shots/spit.xml");
    EXPECT_EQ(record(shooter).rg.x, a.rg.x);
    shoots(shooter, "data/shots/dart.xml");
    // Setting the same file twice must not lead to another row.
    shoots(shooter, "data/shots/dart.xml");
    EXPECT_EQ(record(shooter).rg.x, c.rg.x);
}

TEST_F(RangedRows, ManyChangesDoNotUseUpTheRows) {
    const int shooter = creature();
    // The files alternate, so every call is a real change; the last, i = 199, leaves the spit file
    // set.
    for (int i = 0; i < 200; ++i) shoots(shooter, i % 2 ? "data/shots/spit.xml" : "data/shots/dart.xml");
    EXPECT_GE(record(shooter).rg.x, 0);
    EXPECT_GE(single_shot_row(p, "data/shots/other.xml"), 0);  // rows are left for other files
}

// The jump trail of a creature's (or any) projectile twin.
struct RangedRowsTwinTrail : ::testing::Test, test::TwinFixture {
    RangedRowsTwinTrail()
        : TwinFixture(std::map<std::string, std::string>{{"data/t/bolt.xml", "<Entity><ProjectileComponent/></Entity>"}}) {}
};

TEST_F(RangedRowsTwinTrail, AJumpLeavesATrailCappedByTheTwinCountAndNoneOnATeleport) {
    EmitterSpec trail;
    trail.is_trail = true;
    trail.trail_gap = 2;
    trail.x_vel_min = -1;
    trail.x_vel_max = 1;
    trail.lifetime_min = 10;
    trail.lifetime_max = 20;
    // Each copy differs from the trail in one flag only, so that flag alone must keep it from
    // launching.
    EmitterSpec plain = trail, cells = trail;
    plain.is_trail = false;
    cells.real_particles = true;
    ProjectileKind kind;
    kind.emitters = {trail, plain, cells};  // only the first is a cosmetic trail
    // Type 7 is the value written to the read-back record below; any other type has no kind.
    s.kind_of_type = [&kind](int type) { return type == 7 ? &kind : nullptr; };
    std::mt19937 rng(5);
    std::vector<ParticleLaunch> particles;
    s.rng = &rng;
    s.push_particle = [&particles](const ParticleLaunch& p) { particles.push_back(p); };
    struct Case {
        size_t twins;
        double jump;
        size_t particles;
    } cases[] = {{1, 100, 12}, {200, 100, 3}, {1, 600, 0}, {1, 0.5, 0}, {1, 5, 2}};
    for (const Case& c : cases) {
        // A fresh list keeps the twin count to this case and forgets the last case's jump, which
        // happened in the same frame 3.
        twins = TwinList{};
        writes.clear();
        particles.clear();
        const int e = spawn("data/t/bolt.xml");
        bind(e, 4, 9);
        // Starts at 1 because the twin under test is already bound. The others take 101 and up,
        // clear of its 4.
        for (size_t i = 1; i < c.twins; ++i) bind(spawn("data/t/bolt.xml"), 100 + int(i), 1);
        read[4].d.x = 7;
        // The read-back place is the start of the jump. Only x changes below, so the jump's length
        // is the difference in x.
        read[4].a.x = 10;
        read[4].a.y = 20;
        world.set_frame(3);
        world.find_entity(e)->x = 10 + c.jump;
        world.find_entity(e)->y = 20;
        EXPECT_TRUE(mirror_twin_field_change(s, e, "Transform", "position"));
        EXPECT_EQ(particles.size(), c.particles) << c.twins << " twins, a jump of " << c.jump;
        for (const ParticleLaunch& p : particles) {
            EXPECT_GE(p.x, 10);
            EXPECT_LE(p.x, 10 + c.jump);
            EXPECT_EQ(p.kind, particle_kind::cosmetic);
            EXPECT_GE(p.lifetime, 10);
        }
        ASSERT_FALSE(writes.empty());  // the projectile takes the new place whatever the trail
        EXPECT_EQ(writes[0].offset, fproj_state_offset(4, fproj_lane::pos_x));
        EXPECT_EQ(writes[0].as_float(), float(10 + c.jump));
    }
    // A second jump in the same frame starts where the first ended, not at the read-back place.
    particles.clear();
    // The list still holds the last case, whose twin went from 10 to 15.
    const int e = twins.records[0].entity;
    world.find_entity(e)->x = 10 + 5 + 4;
    mirror_twin_field_change(s, e, "Transform", "position");
    // From 15 to 19 is 4, which gives two particles. Starting again at 10 would make it 9 and give
    // four, some of them before 15.
    ASSERT_EQ(particles.size(), 2u);
    for (const ParticleLaunch& p : particles) EXPECT_GE(p.x, 15);
}

}  // namespace
}  // namespace kr
