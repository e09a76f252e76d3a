// The flask in the hand: pouring along the aim or the facing, the nozzle
// stepped back out of rock, drinking, the thrown flask; and the polymorphed
// player's ranged attack.
#include "core/stages/flask_actions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "behaviours/picked_up_items.h"
#include "data/material_gpu.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/material_inventory.h"
#include "gpu/recording.h"
#include "item_fixture.h"

namespace kr::test {
namespace {

// Extends the files of item_files(), which the fixture's constructor hands to ItemFixture, with a
// flask that has no contents and a projectile whose lowest and highest speeds are equal.
std::map<std::string, std::string> flask_files() {
    std::map<std::string, std::string> files = item_files();
    files["data/entities/items/pickup/potion_empty.xml"] =
        R"(<Entity name="potion"><MaterialInventoryComponent/><ItemComponent/></Entity>)";
    files["data/entities/projectiles/acidshot.xml"] =
        R"(<Entity><ProjectileComponent speed_min="30" speed_max="30"/></Entity>)";
    return files;
}

struct Ingested {
    int material;
    double amount;
};

// The player at (100, 55): the aim starts at (100, 50). Material 1 of the cell records is static rock.
struct Flasks : ItemFixture {
    FlaskActionState state;
    FlaskInputs in;
    // The cell at (x, y) is word y * kGridW + x. Zero means no rock, and rock() writes material 1.
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(kGridW) * kGridH, 0);
    // Records for materials 0 to 2 only. They serve the rock test on the cells and are separate
    // from the table that names the flask's materials.
    std::vector<uint32_t> records = std::vector<uint32_t>(3 * kMaterialRecordWords, 0);
    std::vector<EditRecord> edits;
    std::mt19937 rng{99};
    // The ingest and launch callbacks only append here, so a test sees what was asked for without
    // any effect on a player or a projectile.
    std::vector<Ingested> ingested;
    std::vector<std::pair<double, double>> launched;
    int item_slot = 0;
    int flask = 0;

    // The default aim is level and 60 cells long, from (100, 50) to (160, 50). No button is down,
    // so each test sets just the ones it needs.
    Flasks() : ItemFixture(flask_files()) {
        add_test_material(table, "blood");
        records[kMaterialRecordWords + 1] = kMatKindStatic;
        in.controllable = true;
        in.mouse_known = true;
        in.player_x = 100;
        in.player_y = 55;
        in.target_x = 160;
        in.target_y = 50;
        in.held_item_slot = 0;
    }
    // Creates a flask from "name:amount" pairs split by semicolons and puts it both in item slot 0
    // and in the hand. The call is qualified because the field flask hides the inherited function.
    void hold(const std::string& mix) {
        flask = ItemFixture::flask(mix);
        inventory.item_slots[0] = flask;
        in.held_item = flask;
    }
    void rock(int x0, int x1, int y) {
        for (int x = x0; x <= x1; ++x) cells[size_t(y) * kGridW + size_t(x)] = 1;
    }
    // Runs one frame of the flask actions. The world view is rebuilt on each call, but state,
    // inputs, edits and the random generator carry over, so a button stays held and edits pile up
    // until the test changes them.
    void tick() {
        FlaskWorld w{world, inventory, table, {cells.data(), 0, 0, 0, 0, records}, edits, rng};
        w.ingest = [this](int material, double amount) { ingested.push_back({material, amount}); };
        w.launch = [this](int, double vx, double vy) { launched.emplace_back(vx, vy); };
        run_flask_actions(state, in, w, item_slot);
    }
    // Takes the entity's first MaterialInventoryComponent, so the entity must have one.
    MaterialCounts counts(int entity) {
        return read_material_counts(world, world.get_components(entity, "MaterialInventoryComponent", "", true)[0]);
    }
};

TEST(FlaskActions, PouringAlongTheAimOrTheFacing) {
    Flasks f;
    f.hold("water:2.5");
    f.in.fire_held = true;
    f.tick();
    ASSERT_EQ(f.edits.size(), 2u);  // (int) 2.5 drops
    for (const EditRecord& e : f.edits) {
        // The nozzle sits 6 cells along the aim, at 106. Drops scatter around it, hence the
        // tolerance.
        EXPECT_NEAR(e.x, 106, 0.75);
        EXPECT_NEAR(e.y, 50, 0.75);
        EXPECT_EQ(e.mode, 3.0f);
        EXPECT_EQ(e.radius, 0.9f);
        EXPECT_EQ(e.rate, 1.0f);
        EXPECT_EQ(int(e.material), f.table.find("water")->index);
        EXPECT_NEAR(e.mode_a, 1.25, 0.25);  // speed 1.25 at 60 cells
        EXPECT_NEAR(e.mode_b, 0, 0.25);
    }

    // The mouse on the start point: along the facing, at the slowest speed.
    Flasks g;
    g.hold("water:10");
    g.in.fire_held = true;
    // The target now equals the start point, so the aim has no length to take a direction from and
    // facing decides: 100 - 6 = 94.
    g.in.target_x = 100;
    g.in.facing = -1;
    g.tick();
    // One tick pours 4 drops at most and each takes one unit, which leaves 6 of the 10.
    ASSERT_EQ(g.edits.size(), 4u);
    for (const EditRecord& e : g.edits) {
        EXPECT_NEAR(e.x, 94, 0.75);
        EXPECT_NEAR(e.mode_a, -0.9375, 0.25);
        EXPECT_NEAR(e.mode_b, 0, 0.25);
    }
    EXPECT_NEAR(material_counts_total(g.counts(g.flask)), 6, 1e-9);

    // The cell-edit list stops at 60 records.
    g.edits.resize(59);
    g.tick();
    EXPECT_EQ(g.edits.size(), 60u);
    g.tick();
    EXPECT_EQ(g.edits.size(), 60u);
}

TEST(FlaskActions, TheNozzleStepsBackOutOfRockSixTimesAtMost) {
    Flasks f;
    f.hold("water:1");
    f.in.fire_held = true;
    // The rock reaches from 95 to 106, further than the nozzle can back out, so the search ends
    // inside it and the drop is still poured there.
    f.rock(95, 106, 50);
    f.tick();
    ASSERT_EQ(f.edits.size(), 1u);
    EXPECT_NEAR(f.edits[0].x, 100, 0.75);  // six steps back from 106, still in rock
    const FlaskAim aim = flask_aim(f.in, {f.cells.data(), 0, 0, 0, 0, f.records});
    EXPECT_DOUBLE_EQ(aim.nozzle_x, 100);
    Flasks g;
    g.rock(104, 106, 50);
    // Here the rock ends at 104, so three steps are enough: 105, 104, 103.
    EXPECT_DOUBLE_EQ(flask_aim(g.in, {g.cells.data(), 0, 0, 0, 0, g.records}).nozzle_x, 103);
}

TEST(FlaskActions, DrinkingAndUnknownMaterials) {
    Flasks f;
    f.hold("water:3;blood:1");
    f.in.drinking = true;
    f.tick();
    // One tick drinks the whole flask, with one ingest call for each material, in the order of the
    // mix.
    ASSERT_EQ(f.ingested.size(), 2u);
    EXPECT_EQ(f.ingested[0].material, f.table.find("water")->index);
    EXPECT_DOUBLE_EQ(f.ingested[0].amount, 3);
    EXPECT_DOUBLE_EQ(f.ingested[1].amount, 1);
    EXPECT_TRUE(f.counts(f.flask).empty());

    // An unknown material is kept while pouring and reduced while drinking.
    Flasks g;
    g.hold("mystery:3");
    g.in.fire_held = true;
    g.tick();
    EXPECT_TRUE(g.edits.empty());
    EXPECT_NEAR(material_counts_total(g.counts(g.flask)), 3, 1e-9);
    g.in.fire_held = false;
    g.in.drinking = true;
    g.tick();
    EXPECT_TRUE(g.ingested.empty());
    EXPECT_TRUE(g.counts(g.flask).empty());
}

TEST(FlaskActions, ThrowingTheFlask) {
    Flasks f;
    f.hold("water:7");
    // The flask is entered as the one list item already placed, so that the throw has to correct
    // both the list and its count.
    f.world.inventory_list = {f.flask};
    f.world.inventory_list_placed = 1;
    f.in.right_held = true;
    f.in.q_pressed = true;
    f.tick();
    ASSERT_EQ(f.launched.size(), 1u);
    EXPECT_EQ(f.launched[0], (std::pair<double, double>{0, 0}));  // Q: no speed, no lift
    EXPECT_EQ(f.item_slot, -1);
    EXPECT_FALSE(f.world.is_alive(f.flask));
    EXPECT_EQ(f.inventory.item_slots[0], 0);
    // The held flask is destroyed, yet its 7 units live on in another entity, the last one with a
    // MaterialInventoryComponent.
    const std::vector<int> potions = f.world.entities_with_component("MaterialInventoryComponent");
    ASSERT_FALSE(potions.empty());
    EXPECT_NEAR(material_counts_total(f.counts(potions.back())), 7, 1e-9);

    // The next item picked up is still placed.
    EXPECT_EQ(f.world.inventory_list_placed, 0u);
    const int next = f.ItemFixture::flask("water:1");
    f.world.inventory_list.push_back(next);
    int wand_slot = 0;
    std::map<int, int> reserved;
    PickedUpItems p{
        .world = f.world, .inventory = f.inventory, .active_wand_slot = wand_slot, .reserved_wand_slots = reserved};
    place_picked_up_items(p);
    EXPECT_NE(f.inventory.location_of(next).kind, 0);

    // Thrown without Q: speed from the distance, lifted by 0.3; a held button throws once.
    Flasks g;
    g.hold("water:1");
    g.in.right_held = true;
    g.tick();
    // The button stays down while the hand is empty, and the second tick must launch nothing more.
    g.in.held_item = 0;
    g.tick();
    ASSERT_EQ(g.launched.size(), 1u);
    EXPECT_DOUBLE_EQ(g.launched[0].first, 3.0);  // 60 cells x 0.05
    EXPECT_DOUBLE_EQ(g.launched[0].second, -0.3);
}

// Adds the player's polymorphed body to the fixture. A shot goes into queue, and next_shot holds
// the first frame at which another is allowed. Call make_body() before fire(), as body is 0 until
// then.
struct Attack : Flasks {
    std::vector<PendingShot> queue;
    int next_shot = 0;
    EntityState record;
    int body = 0;

    // The file name matters as well as the AI fields, because the choice of attack depends on
    // which animal the body is.
    void make_body(const std::string& file, const std::map<std::string, std::string>& ai) {
        body = world.create_entity("body");
        world.find_entity(body)->filename = file;
        world.add_component(body, "AnimalAIComponent", ai);
        record.a.x = 200;
        record.a.y = 100;
    }
    // Only the frame varies between calls. The button is down and the mouse is 100 cells to the
    // right of the body, so the aim is level.
    void fire(int frame) {
        PolymorphAttackInputs in;
        in.frame = frame;
        in.pressed = true;
        in.mouse_known = true;
        in.target_x = 300;
        in.target_y = 100;
        in.body = body;
        in.record = &record;
        run_polymorph_attack(in, world, nullptr, rng, next_shot, queue);
    }
};

TEST(FlaskActions, ThePolymorphedAttack) {
    Attack a;
    a.make_body("data/entities/animals/slug.xml",
                {{"attack_ranged_entity_file", "data/entities/projectiles/acidshot.xml"},
                 {"attack_ranged_frames_between", "30"}});
    a.fire(10);
    EXPECT_TRUE(a.queue.empty());  // acid shots are the acid shooter's alone
    // The same body and frame now succeed, which shows that the refused shot did not push
    // next_shot on. The accepted one sets it to 10 + 30 = 40.
    a.world.find_entity(a.body)->filename = "data/entities/animals/acidshooter.xml";
    testing::internal::CaptureStdout();
    a.fire(10);
    (void)testing::internal::GetCapturedStdout();
    ASSERT_EQ(a.queue.size(), 1u);
    EXPECT_EQ(a.next_shot, 40);
    EXPECT_DOUBLE_EQ(a.queue[0].target_x, 300);  // 100 along the aim without the definition cache
    EXPECT_TRUE(a.queue[0].send_message);
    a.fire(39);
    EXPECT_EQ(a.queue.size(), 1u);  // before the next-shot frame

    // An enabled attack with use_probability 100 always replaces the choice, 0 only on a draw of 0.
    Attack b;
    b.make_body("data/entities/animals/mage.xml", {});
    b.world.add_component(b.body, "AIAttackComponent",
                          {{"use_probability", "100"},
                           {"attack_ranged_entity_file", "data/entities/projectiles/bolt.xml"},
                           {"frames_between", "5"}});
    // This attack comes second and would replace bolt.xml if it were drawn. A probability of -1
    // lies below even a draw of 0, so the result does not depend on the seed.
    b.world.add_component(b.body, "AIAttackComponent",
                          {{"use_probability", "-1"},
                           {"attack_ranged_entity_file", "data/entities/projectiles/x.xml"}});
    b.fire(0);
    ASSERT_EQ(b.queue.size(), 1u);
    EXPECT_EQ(b.queue[0].file, "data/entities/projectiles/bolt.xml");
    EXPECT_EQ(b.next_shot, 5);

    // The log line.
    Attack c;
    c.make_body("data/entities/animals/mage.xml", {});
    testing::internal::CaptureStdout();
    // The inputs are built by hand because fire() leaves log unset. The body names no projectile
    // and has no AIAttackComponent, so the spear in the expected line is the fallback.
    PolymorphAttackInputs in;
    in.frame = 7;
    in.pressed = true;
    in.mouse_known = true;
    in.body = c.body;
    in.record = &c.record;
    in.log = true;
    run_polymorph_attack(in, c.world, nullptr, c.rng, c.next_shot, c.queue);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "frame 7: the polymorphed player shoots data/entities/projectiles/spear.xml\n");
}

}  // namespace
}  // namespace kr::test
