// The castprobe arena props over the demo game's own prop files: the one-time
// placement, the dummies' damage meter and respawn, the hit-point logs, and
// the GPU records the entity table makes of the props.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/stages/arena_props.h"
#include "core/startup/core_switches.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entity_test_support.h"
#include "switch_guard.h"

namespace kr {
namespace {

std::unique_ptr<Wak> demo_entities() {
    const auto root = std::filesystem::path(KR_TEST_SOURCE_DIR) / "testdata/game";
    std::map<std::string, std::string> files;
    for (const WakFile& f : collect_wak_files(root, {"data/entities"}))
        files[f.path] = std::string(f.bytes.begin(), f.bytes.end());
    return test::make_archive(files);
}

// The entity world of the demo game with a stand-in for the GPU entity table:
// every entity spawned with its scripts run gets the next slot, and a damage
// model's hp reaches the slot's record, as the engine's slot hooks do. A frame
// sees the slots that were in use when it began.
struct Arena {
    std::unique_ptr<Wak> wak = demo_entities();
    test::RecordingScriptHost host;
    EntityRuntime world{wak.get(), &host};
    std::vector<EntityState> records = std::vector<EntityState>(64);
    uint32_t slots = 1;  // slot 0 is the player's
    ArenaProps props;

    Arena() {
        props.switches = arena_switches(core_switches());
        world.callbacks.on_entity_spawned = [this](int id) { world.find_entity(id)->gpu_slot = int(slots++); };
        world.callbacks.on_component_value_changed = [this](int id, const std::string& type, const std::string& field) {
            const EntityRecord* e = world.find_entity(id);
            if (type != "DamageModelComponent" || field != "hp" || e->gpu_slot < 0) return;
            const int model = world.get_components(id, type, "", true).front();
            records[size_t(e->gpu_slot)].hp.x = float(world.component_number_or(model, "hp", 0));
        };
    }

    void run(int frame, bool held = false, bool castprobe = true) {
        run_arena_props(props, {.frame = frame,
                                .held = held,
                                .castprobe = castprobe,
                                .spawn_x = 256,
                                .spawn_y = 760,
                                .world = &world,
                                .records = std::span<const EntityState>(records.data(), slots)});
    }

    EntityState& record_of(int entity) { return records[size_t(world.find_entity(entity)->gpu_slot)]; }
    std::string model_field(int entity, const char* field) {
        return world.component_text_or(world.get_components(entity, "DamageModelComponent", "", true).at(0), field, "");
    }
    std::vector<std::tuple<std::string, double, double>> placed() const {
        std::vector<std::tuple<std::string, double, double>> out;
        for (const auto& [id, e] : world.entities)
            if (id != EntityRuntime::kWorldStateId) out.emplace_back(e.filename, e.x, e.y);
        return out;
    }
};

std::string printed(const std::function<void()>& step) {
    testing::internal::CaptureStdout();
    step();
    return testing::internal::GetCapturedStdout();
}

TEST(ArenaProps, PlacedOnceAfterFrameOne) {
    Arena a;
    a.run(0);
    a.run(1);
    EXPECT_TRUE(a.placed().empty());
    a.run(2);
    std::vector<std::tuple<std::string, double, double>> expected;
    for (const double x : {416, 486, 556}) expected.emplace_back(kDummyTargetFile, x, 779.5);
    for (int x = -44; x <= 556; x += 120) expected.emplace_back(kArenaLanternFile, x, 492);
    expected.emplace_back(kArenaSpellRefreshFile, 196, 773.5);
    expected.emplace_back(kArenaFullHealFile, 166, 773.5);
    EXPECT_EQ(a.placed(), expected);  // in spawn order
    ASSERT_EQ(a.props.dummies.size(), 3u);
    for (const ArenaDummy& d : a.props.dummies) {
        EXPECT_EQ(a.model_field(d.entity, "max_hp"), "1200");
        EXPECT_EQ(a.model_field(d.entity, "hp"), "1200");
        EXPECT_EQ(d.dead_since, 2);  // its slot was not yet in use when the frame began
    }
    a.run(3);
    for (const ArenaDummy& d : a.props.dummies) {
        EXPECT_EQ(d.last_hp, 1200.0f);
        EXPECT_EQ(d.dead_since, -1);
    }
    a.run(400);
    EXPECT_EQ(a.placed().size(), expected.size());
}

TEST(ArenaProps, NothingWithoutWorldOnHeldFramesOrOutsideCastprobe) {
    Arena a;
    a.run(2, true);
    a.run(3, false, false);
    run_arena_props(a.props, {.frame = 4, .castprobe = true});
    EXPECT_TRUE(a.placed().empty());
    EXPECT_FALSE(a.props.placed);
}

// Hit points read from the dummy's record each frame: a 2-hp hit shows 50
// damage, hits up to 180 frames apart add up, a longer pause starts a new sum,
// and healing changes only the last reading.
TEST(ArenaProps, DamageSeries) {
    Arena a;
    a.run(2);
    a.run(3);
    ArenaDummy& d = a.props.dummies.at(0);
    struct Step {
        int frame;
        float hp;
        double damage;
        int series_start, last_hit;
    };
    const Step steps[] = {
        {10, 1198, 50, 10, 10},                                          // the first hit
        {190, 1196, 100, 10, 190},                                       // 180 frames later: the same series
        {371, 1194, 50, 371, 371},                                       // 181 frames later: a new one
        {372, 1200, 50, 371, 371},                                       // healed
        {373, 1199.5f, 62.5, 371, 373}, {374, 1199.5f, 62.5, 371, 373},  // no change
    };
    for (const Step& s : steps) {
        a.record_of(d.entity).hp.x = s.hp;
        a.run(s.frame);
        SCOPED_TRACE(s.frame);
        EXPECT_DOUBLE_EQ(d.damage, s.damage);
        EXPECT_EQ(d.series_start, s.series_start);
        EXPECT_EQ(d.last_hit, s.last_hit);
        EXPECT_EQ(d.last_hp, s.hp);
    }
    EXPECT_EQ(a.props.dummies[1].damage, 0);
}

// However the dummy leaves the game, it comes back more than 119 frames after
// it was first seen gone: a new entity with 1200 hit points, though its file
// gives it 3, and a fresh meter reading.
TEST(ArenaProps, DeadDummyRespawnsWithFullHealth) {
    struct Case {
        const char* name;
        void (*leave)(Arena&, int entity);
    };
    const Case cases[] = {
        {"killed", [](Arena& a, int id) { a.world.kill_entity(id); }},
        {"record freed", [](Arena& a, int id) { a.record_of(id).st.w |= ent_flag::freed; }},
        {"the player's slot", [](Arena& a, int id) { a.world.find_entity(id)->gpu_slot = 0; }},
        {"slot not in use", [](Arena& a, int id) { a.world.find_entity(id)->gpu_slot = int(a.slots); }},
        {"no slot", [](Arena& a, int id) { a.world.find_entity(id)->gpu_slot = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena a;
        a.run(2);
        a.run(3);
        ArenaDummy& d = a.props.dummies.at(1);
        const int old = d.entity;
        c.leave(a, old);
        a.run(10);
        EXPECT_EQ(d.dead_since, 10);
        a.run(20);
        EXPECT_EQ(d.dead_since, 10);
        a.run(129);
        EXPECT_EQ(d.entity, old);
        a.run(130);
        EXPECT_NE(d.entity, old);
        EXPECT_FALSE(a.world.is_alive(old));  // one that lived on without a slot went
        EXPECT_EQ(a.world.get_filename(d.entity), kDummyTargetFile);
        EXPECT_EQ(a.world.find_entity(d.entity)->x, 486);
        EXPECT_EQ(a.world.find_entity(d.entity)->y, 779.5);
        EXPECT_EQ(a.model_field(d.entity, "max_hp"), "1200");
        EXPECT_EQ(a.model_field(d.entity, "hp"), "1200");
        EXPECT_EQ(d.dead_since, -1);
        EXPECT_EQ(d.last_hp, -1.0f);
        a.run(131);
        EXPECT_EQ(d.last_hp, 1200.0f);
        EXPECT_EQ(d.dead_since, -1);
    }
}

TEST(ArenaProps, AParkedDummyIsNotRespawned) {
    Arena a;
    a.run(2);
    a.run(3);
    ArenaDummy& d = a.props.dummies.at(1);
    const int old = d.entity;
    // Parked far away: its slot freed, the entity neither alive nor dead.
    a.record_of(old).st.w |= ent_flag::freed;
    a.world.find_entity(old)->alive = false;
    a.world.find_entity(old)->parked = true;
    a.run(10);
    a.run(200);
    EXPECT_EQ(d.entity, old);
    EXPECT_EQ(d.dead_since, -1);
    // Woken with its slot again: counted as before.
    a.record_of(old).st.w &= ~ent_flag::freed;
    a.world.find_entity(old)->alive = true;
    a.world.find_entity(old)->parked = false;
    a.run(201);
    EXPECT_EQ(d.entity, old);
    EXPECT_EQ(d.dead_since, -1);
}

TEST(ArenaProps, SpawnDummyTargetKeepsFileValuesWithoutADamageModel) {
    auto wak = test::make_archive({{kDummyTargetFile, R"(<Entity name="plain"><HitboxComponent /></Entity>)"}});
    EntityRuntime world{wak.get(), nullptr};
    DummyTarget d{.entity = 0, .x = 5, .y = 6, .dead_since = 40, .last_hp = 7};
    spawn_dummy_target(world, d);
    EXPECT_TRUE(world.is_alive(d.entity));
    EXPECT_TRUE(world.get_components(d.entity, "DamageModelComponent", "", true).empty());
    EXPECT_EQ(d.dead_since, -1);
    EXPECT_EQ(d.last_hp, -1.0f);
}

// KR_HPLOG: every 30th frame, the GPU hit points of the damageable entities
// whose file holds the text; one without a GPU slot is left out.
TEST(ArenaProps, HpLogSkipsEntitiesWithoutAGpuSlot) {
    test::SwitchGuard log(core_switches().hp_log, std::optional<std::string>("props/dummy"));
    Arena a;
    a.run(2);
    a.world.spawn_from_xml(kDummyTargetFile, 0, 0, 0, false, nullptr);  // no slot
    a.world.load_entity("data/entities/animals/kr_slime.xml", 0, 0);    // a slot, another file
    a.record_of(a.props.dummies[2].entity).hp.x = 1187.25f;
    std::string expected;
    for (const char* hp : {"1200.000", "1200.000", "1187.250"})
        expected += std::string("frame 30: data/entities/props/dummy_target.xml hp ") + hp + "\n";
    EXPECT_EQ(printed([&] { a.run(30); }), expected);
    EXPECT_EQ(printed([&] { a.run(31); }), "");
}

// KR_ENABLETAG: at its frame the "disabled_at_start" components of the
// damageable entities wake; from then on every 60th frame prints their damage
// models. KR_FLASHLOG prints a dummy's hit flash.
TEST(ArenaProps, EnableTagAndFlashLogs) {
    test::SwitchGuard tag(core_switches().enable_tag, std::optional<std::string>("45"));
    test::SwitchGuard flash(core_switches().flash_log, true);
    Arena a;
    a.run(2);
    const int dummy = a.props.dummies[0].entity;
    const int sleeper = a.world.add_component(dummy, "SpriteComponent", {});
    a.world.add_component_tag(sleeper, "disabled_at_start");
    a.world.set_component_enabled(sleeper, false);
    const int lantern = a.world.entities_with_file_matching("temple_lantern").front();
    const int untouched = a.world.add_component(lantern, "SpriteComponent", {});
    a.world.add_component_tag(untouched, "disabled_at_start");
    a.world.set_component_enabled(untouched, false);

    EXPECT_EQ(printed([&] { a.run(44); }), "");
    EXPECT_FALSE(a.world.is_component_enabled(sleeper));
    a.run(45);
    EXPECT_TRUE(a.world.is_component_enabled(sleeper));
    EXPECT_FALSE(a.world.is_component_enabled(untouched));  // no damage model
    EXPECT_EQ(printed([&] { a.run(60); }), "frame 60: data/entities/props/dummy_target.xml hp 1200 / 1200\n");
    EXPECT_EQ(printed([&] { a.run(61); }), "");

    a.record_of(dummy).ex19.w = 6;
    a.record_of(dummy).hp.x = 1190;
    EXPECT_EQ(printed([&] { a.run(62); }), "frame 62: dummy " + std::to_string(dummy) + " hit flash 6 hp 1190.00\n");
}

TEST(ArenaProps, EnableTagFrameMustBeANumber) {
    for (const char* text : {"4x", "", "x"}) {
        test::SwitchGuard tag(core_switches().enable_tag, std::optional<std::string>(text));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(arena_switches(core_switches()).enable_tag) << text;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("is not a frame number"), std::string::npos);
    }
    test::SwitchGuard tag(core_switches().enable_tag, std::optional<std::string>("-3"));
    EXPECT_EQ(arena_switches(core_switches()).enable_tag, -3);
}

// The props as the GPU entity table makes them from the packed demo game: the
// dummy is a hittable creature record, the lantern a lit decoration, the
// pick-ups hovering items; each is drawn with its own sprite.
TEST(ArenaProps, DemoPropsOnTheGpu) {
    Wak wak{std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak"};
    GpuEntityTable table{&wak};
    struct Case {
        const char* file;
        EntityKind kind;
        int32_t flags;
        float hp;
        size_t lights;
    };
    const Case cases[] = {
        {kDummyTargetFile, EntityKind::flyer, ent_flag::special, 3, 0},
        {kArenaLanternFile, EntityKind::part, 0, 1, 1},
        {kArenaSpellRefreshFile, EntityKind::body, ent_flag::hovering, 1e9f, 0},
        {kArenaFullHealFile, EntityKind::body, ent_flag::hovering, 1e9f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const size_t lights = table.lights.size();
        const int slot = table.spawn_from_xml({c.file, 300, 700, {}}, false, true);
        ASSERT_GE(slot, 0);
        const EntityState& e = table.ents[size_t(slot)];
        EXPECT_EQ(e.st.x, int32_t(c.kind));
        EXPECT_EQ(e.st.w & c.flags, c.flags);
        EXPECT_EQ(e.hp.x, c.hp);
        EXPECT_EQ(table.lights.size() - lights, c.lights);
        EXPECT_EQ(std::count_if(table.sprites.begin(), table.sprites.end(),
                                [&](const SpriteInstance& s) { return s.slot == slot; }),
                  1);
    }
    EXPECT_EQ(table.placeholders, 0);
    EXPECT_EQ(table.missing_definitions, 0);
}

}  // namespace
}  // namespace kr
