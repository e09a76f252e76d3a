// Creature state: the spawn-time record of an entity from its components, and
// the projectiles of ranged creatures.
#include <gtest/gtest.h>

#include <bit>
#include <functional>

#include "entities/gpu_entity_table.h"
#include "entity_test_support.h"

namespace kr {
namespace {

// Checks how the components of an entity file become the numbers of an EntityState, and how
// projectile files become entries of one shared list. The case table pairs a piece of XML with a
// check; the fixture stores that XML in an in-memory archive under the case's file name, and the
// loop test loads it back by that name, fills a record and hands it to the check. Cases run in
// table order against one GpuEntityTable, so projectile indices carry over from one case to the
// next.
struct RecordCase {
    const char* what;
    const char* file;
    std::string xml;
    std::function<void(const EntityState&)> check;
    bool is_player = false;
    // Both values are exact in binary floating point, so the checks can compare the stored floats
    // with EXPECT_EQ.
    double x = 12.5, y = -3.25;
};

std::string ai_creature(const std::string& ai_attrs, const std::string& more = "") {
    return "<Entity><AnimalAIComponent " + ai_attrs + "/>" + more + "</Entity>";
}

// The fixed attributes end in a space, so attrs can follow in the same tag. It must not repeat one
// of them, as XML allows an attribute once per tag.
std::string ranged(const std::string& attrs) {
    return ai_creature(R"(attack_ranged_enabled="1" attack_ranged_entity_file="data/entities/projectiles/spit.xml" )" +
                       attrs);
}

const std::vector<RecordCase>& record_cases() {
    // Built once and kept: the fixture's archive and the loop test read the same list, so file
    // names and XML agree.
    static const std::vector<RecordCase> cases = {
        {"no components", "data/entities/props/bare.xml", "<Entity/>",
         [](const EntityState& e) {
             // st.x holds the entity kind and st.w the flag bits.
             EXPECT_EQ(e.st.x, 0);
             EXPECT_EQ(e.st.w, 0);
             EXPECT_EQ(e.a.x, 12.5f);
             EXPECT_EQ(e.a.y, -3.25f);
             // The box is stored as min x, max x, min y, max y, not as two corners.
             EXPECT_EQ(e.box.x, -2);
             EXPECT_EQ(e.box.y, 2);
             EXPECT_EQ(e.box.z, -3);
             EXPECT_EQ(e.box.w, 3);
             // Values per second become values per frame: 0.4667 is 28 / 60 and -2.9167 is -175 /
             // 60. Gravity in mv.w is divided by 60 twice, so 0.1667 is 600 / 3600.
             EXPECT_NEAR(e.mv.x, 0.4667f, 1e-4f);
             EXPECT_NEAR(e.mv.y, 0.8333f, 1e-4f);
             EXPECT_NEAR(e.mv.z, -2.9167f, 1e-4f);
             EXPECT_NEAR(e.mv.w, 0.1667f, 1e-4f);
             EXPECT_EQ(e.ai.x, 100);
             EXPECT_EQ(e.ai.y, 100);
             EXPECT_EQ(e.ai.z, 12);
             EXPECT_FLOAT_EQ(e.ai.w, 0.2f);
             EXPECT_EQ(e.hp.x, 1);
             // Health in thousandths: hp 1 gives 1000, as hp 2 gives 2000 for the crate below.
             EXPECT_EQ(e.x.w, 1000);
             // -1 means no projectile, since 0 is a valid index.
             EXPECT_EQ(e.rg.x, -1);
         }},
        {"detection ranges are capped", "data/entities/animals/far_eye.xml",
         ai_creature(R"(creature_detection_range_x="300" creature_detection_range_y="500")"),
         [](const EntityState& e) {
             EXPECT_EQ(e.st.x, 1);
             // The two axes have separate caps: 300 is cut to 220 and 500 to 140.
             EXPECT_EQ(e.ai.x, 220);
             EXPECT_EQ(e.ai.y, 140);
             EXPECT_EQ(e.ex.x, -1);  // 360 degrees: all around
         }},
        {"ranged attack, low values raised", "data/entities/animals/spitter.xml",
         ranged(R"(attack_ranged_max_distance="400" attack_ranged_frames_between="5"
                   attack_ranged_entity_count_min="0" attack_ranged_entity_count_max="0" attack_ranged_min_distance="7.9")"),
         [](const EntityState& e) {
             EXPECT_EQ(e.rg.x, 0);
             // The interval 5 is raised to 20, the minimum distance 7.9 loses its fraction, and
             // the maximum 400 is cut to 260.
             EXPECT_EQ(e.rg.y, 20);
             EXPECT_EQ(e.rg.z, 7);
             EXPECT_EQ(e.rg.w, 260);
             // Both counts of 0 are raised to 1.
             EXPECT_EQ(e.rg2.x, 1);
             EXPECT_EQ(e.rg2.y, 1);
             EXPECT_EQ(e.rg2.z, -4);
         }},
        {"ranged attack, values kept", "data/entities/animals/spitter2.xml",
         ranged(R"(attack_ranged_frames_between="21" attack_ranged_entity_count_min="3"
                   attack_ranged_entity_count_max="2")"),
         [](const EntityState& e) {
             EXPECT_EQ(e.rg.x, 0);  // the same projectile file: described once
             // 21 is above the floor of 20 and passes unchanged. The XML gives no maximum
             // distance, so the default of 150 is used.
             EXPECT_EQ(e.rg.y, 21);
             EXPECT_EQ(e.rg.w, 150);
             // The maximum 2 lies below the minimum 3 and is raised to it, so the range never runs
             // backwards.
             EXPECT_EQ(e.rg2.x, 3);
             EXPECT_EQ(e.rg2.y, 3);
         }},
        {"ranged attack without projectile definition", "data/entities/animals/spitter3.xml",
         ai_creature(R"(attack_ranged_enabled="1" attack_ranged_entity_file="data/entities/projectiles/none.xml")"),
         [](const EntityState& e) { EXPECT_EQ(e.rg.x, -1); }},
        {"cone of 90 degrees", "data/entities/animals/cone.xml",
         ai_creature(R"(creature_detection_angular_range_deg="90" eye_offset_y="-5" attack_melee_enabled="0")"),
         [](const EntityState& e) {
             // The cosine of half the cone: 90 / 2 = 45 degrees gives 0.7071. For 359 degrees that
             // would be about -0.99996, but the next case expects exactly -1, the value for all
             // around.
             EXPECT_NEAR(e.ex.x, 0.7071f, 1e-4f);
             EXPECT_EQ(e.ex.y, -5);
             EXPECT_EQ(e.ex.z, 0);
         }},
        {"cone of 359 degrees", "data/entities/animals/cone2.xml",
         ai_creature(R"(creature_detection_angular_range_deg="359")"),
         [](const EntityState& e) { EXPECT_EQ(e.ex.x, -1); }},
        {"the player", "data/entities/player.xml",
         R"(<Entity><CharacterDataComponent fly_time_max="2" mass="1.5"/><CharacterPlatformingComponent/>
            <DamageModelComponent hp="4.25"/></Entity>)",
         [](const EntityState& e) {
             EXPECT_EQ(e.st.x, 3);
             EXPECT_EQ(e.x.z, 0);
             EXPECT_EQ(e.x.w, 10);
             // The player's health goes here, 4.25 * 1000 = 4250, and not to x.w as for the crate.
             EXPECT_EQ(e.aux.x, 4250);
             // fly_time_max is in seconds: 2 * 60 = 120 frames go to ex2.x, and x.y keeps the same
             // time in 64ths of a frame, 7680.
             EXPECT_EQ(e.x.y, 2 * 60 * 64);
             EXPECT_EQ(e.ex2.x, 120);
             EXPECT_FLOAT_EQ(e.ex2.y, 0.4f);
             EXPECT_EQ(e.st.w, ent_flag::swims);
             EXPECT_EQ(e.ex.w, -6);
             // The mass is a float kept in an integer field by its bit pattern, so a reader must
             // cast the bits back; a numeric conversion would give a meaningless value.
             EXPECT_EQ(e.rg2.w, std::bit_cast<int32_t>(1.5f));
             EXPECT_EQ(e.ex4.y, 420);  // air needed by default
         },
         true, -0.5, 10.7},
        {"hovering item", "data/entities/items/orb.xml",
         R"(<Entity><ItemComponent play_hover_animation="1"/><SimplePhysicsComponent _enabled="0"/></Entity>)",
         [](const EntityState& e) {
             EXPECT_EQ(e.st.x, 4);
             EXPECT_EQ(e.st.w, ent_flag::not_self_moving | ent_flag::hovering);
             // Minus half pi for a hovering item, with the spawn position in ex6.z and ex6.w. In
             // other records ex7.x is 1 or the blood multiplier, so its meaning depends on the
             // entity.
             EXPECT_FLOAT_EQ(e.ex7.x, -1.5707963f);
             EXPECT_EQ(e.ex6.z, 12.5f);
             EXPECT_EQ(e.ex6.w, -3.25f);
             EXPECT_EQ(e.hp.x, 1e9f);
             EXPECT_EQ(e.x.w, 0);
             EXPECT_EQ(e.ex5.x, 0);
         }},
        {"item with enabled simple physics does not hover", "data/entities/items/orb2.xml",
         R"(<Entity><ItemComponent play_hover_animation="1"/><SimplePhysicsComponent/></Entity>)",
         [](const EntityState& e) {
             // A component without an _enabled attribute counts as enabled, and that is enough to
             // keep the hovering flag off.
             EXPECT_EQ(e.st.w, 0);
             EXPECT_EQ(e.ex7.x, 1);
         }},
        {"body without terminal velocity", "data/entities/props/crate.xml",
         R"(<Entity><PhysicsBodyComponent/><VelocityComponent apply_terminal_velocity="0" gravity_y="360"/>
            <DamageModelComponent hp="2"/></Entity>)",
         [](const EntityState& e) {
             EXPECT_EQ(e.st.x, 4);
             // 1e9 serves as no limit when apply_terminal_velocity is 0. Gravity 360 gives 360 /
             // 3600 = 0.1 in mv.w.
             EXPECT_EQ(e.hp.z, 1e9f);
             EXPECT_FLOAT_EQ(e.mv.w, 0.1f);
             EXPECT_FLOAT_EQ(e.ex5.x, 0.55f / 60);
             EXPECT_EQ(e.hp.x, 2);
             EXPECT_EQ(e.x.w, 2000);
         }},
        {"worm is special", "data/entities/animals/worm.xml", ai_creature("", "<WormComponent/>"),
         [](const EntityState& e) {
             EXPECT_EQ(e.st.x, 2);
             EXPECT_EQ(e.st.w, ent_flag::special);
             EXPECT_EQ(e.ai.x, 0);
             EXPECT_EQ(e.ai.w, 0);
         }},
        {"damageable hitbox prop is special", "data/entities/props/target.xml",
         R"(<Entity><DamageModelComponent/><HitboxComponent/></Entity>)",
         [](const EntityState& e) {
             // No AI is needed: a damage model with a hitbox gives the special flag, while the
             // crate's damage model with a physics body does not.
             EXPECT_EQ(e.st.x, 2);
             EXPECT_EQ(e.st.w, ent_flag::special);
         }},
        {"flyer by its AI", "data/entities/animals/moth.xml", ai_creature(R"(can_fly="1")"),
         [](const EntityState& e) {
             EXPECT_EQ(e.st.x, 2);
             EXPECT_EQ(e.st.w, ent_flag::can_fly);
         }},
        {"flyer by path finding, burning, jumping", "data/entities/animals/bat.xml",
         R"(<Entity><DamageModelComponent is_on_fire="1" fire_how_much_fire_generates="-3" air_needed="0"/>
            <PathFindingComponent can_fly="1" can_jump="1"/></Entity>)",
         [](const EntityState& e) {
             EXPECT_EQ(e.st.x, 2);
             EXPECT_EQ(e.st.w, ent_flag::can_fly | ent_flag::can_jump);
             EXPECT_EQ(e.ex2.z, 1);
             EXPECT_EQ(e.ex4.w, 720);
             EXPECT_EQ(e.ex16.z, 50);
             EXPECT_EQ(e.ex4.y, 0);
         }},
    };
    return cases;
}

struct CreatureState : ::testing::Test {
    static std::map<std::string, std::string> files() {
        std::map<std::string, std::string> f;
        // Keyed by file name: if two cases shared one, the later XML would replace the earlier,
        // whose check would then run on the wrong entity.
        for (const RecordCase& c : record_cases()) f[c.file] = c.xml;
        f["data/entities/projectiles/spit.xml"] = R"(<Entity>
            <ProjectileComponent speed_min="120" speed_max="240" damage="0.5" lifetime="30"/>
            <VelocityComponent gravity_y="720"/>
            <SpriteComponent image_file="data/proj/clear.png"/>
            <SpriteComponent image_file="data/proj/spit.png"/></Entity>)";
        f["data/entities/projectiles/plain.xml"] = "<Entity><ProjectileComponent/></Entity>";
        // Alpha 0x7F is just too low for an opaque pixel and 0x80 in the next picture is just
        // enough, so the two pin the limit.
        f["data/proj/clear.png"] = test::png_file(1, 1, {0x7FFFFFFFu});
        // The mean is taken per channel, unweighted and rounded down: 0x10 and 0x11 give 0x10,
        // 0x20 and 0x22 give 0x21, 0x30 and 0x33 give 0x31.
        f["data/proj/spit.png"] = test::png_file(3, 1, {0xFF102030u, 0x80112233u, 0x10FFFFFFu});
        return f;
    }
    // Declared before table, whose initialiser takes wak.get(). Members are destroyed in reverse
    // order, so the archive outlives the table.
    std::unique_ptr<Wak> wak = test::make_archive(files());
    GpuEntityTable table{wak.get()};
};

TEST_F(CreatureState, RecordsFromComponents) {
    for (const RecordCase& c : record_cases()) {
        SCOPED_TRACE(c.what);
        const EntityDef* def = table.defs.get(c.file);
        ASSERT_NE(def, nullptr);
        SpawnEntry entry{c.file, c.x, c.y, {}};
        // Filling the record of a ranged creature also registers its projectile in the table, so
        // the first such case gets index 0 and the next one finds it there.
        c.check(table.fill_creature_state(*def, entry, c.is_player));
    }
}

TEST_F(CreatureState, ProjectilesAreDescribedOncePerFile) {
    EXPECT_EQ(table.creature_projectile_of("data/entities/projectiles/spit.xml"), 0);
    EXPECT_EQ(table.creature_projectile_of("data/entities/projectiles/spit.xml"), 0);
    EXPECT_EQ(table.creature_projectile_of("data/entities/projectiles/none.xml"), -1);
    // A failed lookup is remembered as -1 but takes no place in the list, so the plain file that
    // follows gets 1, not 2.
    EXPECT_EQ(table.creature_projectile_index.at("data/entities/projectiles/none.xml"), -1);
    EXPECT_EQ(table.creature_projectile_of("data/entities/projectiles/plain.xml"), 1);
    ASSERT_EQ(table.creature_projectiles.size(), 2u);

    const CreatureProjectile& spit = table.creature_projectiles[0];
    // 120 / 60 = 2 and 240 / 60 = 4 per frame, and gravity is 720 / 3600 = 0.2. Damage and
    // lifetime are not scaled.
    EXPECT_FLOAT_EQ(spit.speed_min, 2);
    EXPECT_FLOAT_EQ(spit.speed_max, 4);
    EXPECT_FLOAT_EQ(spit.damage, 0.5f);
    EXPECT_FLOAT_EQ(spit.lifetime, 30);
    EXPECT_FLOAT_EQ(spit.gravity, 0.2f);
    // The first sprite has no opaque pixel; the second's two opaque pixels give the mean.
    EXPECT_EQ(spit.colour, 0xFF102131u);
    EXPECT_EQ(table.creature_projectiles[1].colour, 0xFFFFD040u);
    EXPECT_FLOAT_EQ(table.creature_projectiles[1].speed_min, 5);

    const std::vector<uint32_t> words = pack_creature_projectiles(table.creature_projectiles);
    ASSERT_EQ(words.size(), 2 * kCreatureProjectileWords);
    // Floats are packed by their bits, the colour as it is.
    EXPECT_EQ(words[0], std::bit_cast<uint32_t>(spit.speed_min));
    EXPECT_EQ(words[4], std::bit_cast<uint32_t>(spit.gravity));
    EXPECT_EQ(words[5], 0xFF102131u);
    EXPECT_EQ(words[7], 0u);
    // An empty list still packs to one whole record of zeros.
    EXPECT_EQ(pack_creature_projectiles({}), std::vector<uint32_t>(kCreatureProjectileWords, 0u));
    // Comes last because adding may move the list's storage, after which the reference spit would
    // no longer be valid.
    EXPECT_EQ(table.add_creature_projectile(CreatureProjectile{}), 2);
}

TEST_F(CreatureState, BloodAndHerdFromTheEngineFunctions) {
    const auto wak2 = test::make_archive({
        {"data/entities/animals/bleeder.xml", R"(<Entity><AnimalAIComponent/>
            <DamageModelComponent blood_multiplier="2.5"/><GenomeDataComponent herd_id="slimes"/></Entity>)"},
        {"data/entities/animals/dry.xml", R"(<Entity><AnimalAIComponent/>
            <DamageModelComponent blood_material="dust"/></Entity>)"},
    });
    GpuEntityTable t(wak2.get());
    const EntityDef& bleeder = *t.defs.get("data/entities/animals/bleeder.xml");
    const EntityDef& dry = *t.defs.get("data/entities/animals/dry.xml");

    // Without the engine's functions: no blood and no herd.
    EntityState e = t.fill_creature_state(bleeder, {}, false);
    // Material and herd are stored plus one so that 0 can mean none: below, index 6 becomes 7 and
    // herd 4 becomes 5.
    EXPECT_EQ(e.ex3.x, 0);
    // The file's multiplier 2.5 is not used while no blood material is found.
    EXPECT_EQ(e.ex7.x, 1);
    EXPECT_EQ(e.ex8.y, 0);

    // The bleeder names no blood_material, so the match on this name shows that it is the default.
    t.material_index = [](const std::string& name) { return name == "blood_fading" ? 6 : -1; };
    t.herd_id_from_name = [](const std::string& name) { return name == "slimes" ? 4 : -1; };
    e = t.fill_creature_state(bleeder, {}, false);
    EXPECT_EQ(e.ex3.x, 7);
    // The fallback colour while material_colour is not set.
    EXPECT_EQ(uint32_t(e.ex3.y), 0xFFA01010u);
    EXPECT_EQ(e.ex7.x, 2.5f);
    EXPECT_EQ(e.ex8.y, 5);
    t.material_colour = [](const std::string&) { return 0xFF123456u; };
    EXPECT_EQ(uint32_t(t.fill_creature_state(bleeder, {}, false).ex3.y), 0xFF123456u);

    e = t.fill_creature_state(dry, {}, false);  // not a material
    // The lookup of dust gives -1, stored as 0. The colour is 0 too, although material_colour is
    // set by now and answers any name.
    EXPECT_EQ(e.ex3.x, 0);
    EXPECT_EQ(e.ex3.y, 0);
    EXPECT_EQ(e.ex8.y, 0);
}

}  // namespace
}  // namespace kr
