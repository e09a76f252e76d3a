// The scripted phase of the per-tick update: scheduled LuaComponent runs,
// collision triggers and coroutine wake-ups, for the entities near the camera.
#include <gtest/gtest.h>

#include "entities/lua_api_families.h"
#include "entities/lua_global_text.h"
#include "lua/lua_host.h"
#include "update_world.h"

namespace kr {
namespace {

using test::UpdateWorld;

// Checks which scripts an update runs, at which frames and with which arguments. Most tests tick a
// NearWorld, whose host records calls, and then compare those records with the fields the update
// writes back, such as mTimesExecuted and _timer. The wake-up tests need real environments, so
// they use a LuaHost and let the scripts leave their traces in Lua globals. In both set-ups the
// update area has to be set before the first update, because without it no scripts run.
constexpr double kHalfWidth = 640, kHalfHeight = 416;
const std::string kTick = "data/scripts/tick.lua";

// A world whose update area is centred on (0, 0).
struct NearWorld : UpdateWorld {
    // Tests place entities by their distance from this centre: x = 600 is inside the half width of
    // 640, x = 700 outside.
    NearWorld() { rt.set_update_area(0, 0, kHalfWidth, kHalfHeight); }

    // The frames in [from, to] at whose updates the file ran.
    std::vector<int> run_frames(int from, int to, const std::string& file) {
        std::vector<int> frames;
        for (int f = from; f <= to; ++f) {
            // Marks where this tick's calls begin, as the host keeps those of earlier frames. A
            // file that ran twice in one frame lists the frame twice.
            const size_t before = host.calls.size();
            tick(f);
            for (size_t i = before; i < host.calls.size(); ++i)
                if (host.calls[i].file == file) frames.push_back(f);
        }
        return frames;
    }
    // An empty function name stands for a run of the file's top level.
    size_t runs_of(const std::string& file, const std::string& function) {
        size_t n = 0;
        for (const auto& call : host.calls) n += call.file == file && call.function == function;
        return n;
    }
};

TEST(EntityRuntimeSchedule, ScheduledRunsFollowTheComponentsFields) {
    struct Row {
        const char* name;
        int entity;  // 0: the next free id
        std::map<std::string, std::string> fields;
        int to;
        std::vector<int> frames;
        bool kept;
    };
    // The first row runs where frame + id is a multiple of the period: 70000 leaves 40 when
    // divided by 60, so 20 + 40 = 60 and 80 + 40 = 120 fit, and the next, 140, lies past the end.
    const Row rows[] = {
        {"period spread by the entity id", 70000, {{"execute_every_n_frame", "60"}}, 130, {20, 80}, true},
        {"three times", 0, {{"execute_times", "3"}}, 5, {0, 1, 2}, true},
        {"three times, then removed", 0, {{"execute_times", "3"}, {"remove_after_executed", "1"}}, 5, {0, 1, 2}, false},
        {"removed after one run without a limit", 0, {{"remove_after_executed", "1"}}, 5, {0}, false},
        {"not before its next frame", 0, {{"mNextExecutionTime", "3"}}, 5, {3, 4, 5}, true},
        {"never with a period of 0", 0, {{"execute_every_n_frame", "0"}}, 5, {}, true},
        {"never without a file", 0, {{"script_source_file", ""}}, 5, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NearWorld w;
        // Has to precede entity_at, which takes its id from here.
        if (row.entity) w.rt.next_entity_id = row.entity;
        const int e = w.entity_at(0, 0);
        auto fields = row.fields;
        // Leaves an entry that is already there alone, so the row with an empty file name keeps
        // it.
        fields.try_emplace("script_source_file", kTick);
        const int c = w.add(e, "LuaComponent", fields);
        EXPECT_EQ(w.run_frames(0, row.to, kTick), row.frames);
        EXPECT_EQ(w.rt.periodic_script_runs, int64_t(row.frames.size()));
        EXPECT_EQ(w.rt.find_component(c) != nullptr, row.kept);
        EXPECT_EQ(w.rt.lua_schedule_cache.count(c), row.kept ? 1u : 0u);  // a removed component's entry goes
        // A removed component has no field to read, and for one that did not run nothing is
        // claimed about the counter.
        if (row.kept && !row.frames.empty()) {
            EXPECT_EQ(w.field(c, "mTimesExecuted"), std::to_string(row.frames.size()));
        }
    }
}

TEST(EntityRuntimeSchedule, InitIsCalledOnceAndFieldWritesReschedule) {
    NearWorld w;
    w.rt.next_entity_id = 70000;  // a multiple of 4
    const int e = w.entity_at(0, 0);
    const int c = w.add(e, "LuaComponent", {{"script_source_file", kTick}, {"call_init_function", "1"}});
    w.tick(0);
    w.tick(1);
    // Two ticks give two calls: the init call takes the place of the file's run at frame 0 and
    // does not come on top of it.
    ASSERT_EQ(w.host.calls.size(), 2u);
    EXPECT_EQ(w.host.calls[0].function, "init");
    ASSERT_EQ(w.host.calls[0].args.size(), 1u);
    EXPECT_EQ(w.host.calls[0].args[0].num_value, e);
    EXPECT_EQ(w.host.calls[0].updated_component, c);
    EXPECT_EQ(w.host.calls[1].function, "");  // the file's top level only
    EXPECT_EQ(w.field(c, "_inited"), "1");

    // A write through the engine API raises the version, so the period is read again.
    w.rt.set_component_value(c, "execute_every_n_frame", LVal::number(4));
    // The id leaves no remainder by 4, so the frames that fit are the multiples of 4 themselves.
    EXPECT_EQ(w.run_frames(2, 9, kTick), (std::vector<int>{4, 8}));
    // The init call counts as a run: frames 0, 1, 4 and 8 make four.
    EXPECT_EQ(w.field(c, "mTimesExecuted"), "4");
}

// One entity with a scheduled script and a trigger that removes itself,
// beside a player unit, at the given distance right of the area's centre.
struct ScriptsAt : NearWorld {
    int e = 0, trigger = 0;
    explicit ScriptsAt(double x) {
        e = entity_at(x, 0);
        add(e, "LuaComponent", {{"script_source_file", kTick}, {"script_collision_trigger_hit", "data/hit.lua"}});
        // The entity survives the hit and the trigger goes, so a missing trigger shows that it
        // fired.
        trigger = add(e, "CollisionTriggerComponent",
                      {{"destroy_this_entity_when_triggered", "0"}, {"remove_component_when_triggered", "1"}});
        // The unit stands 5 to the right at whatever distance, well within reach of the trigger,
        // so the update area alone decides whether it fires.
        rt.add_tag(entity_at(x + 5, 0), "player_unit");
    }
};

TEST(EntityRuntimeSchedule, OnlyEntitiesInsideTheUpdateAreaRunScriptsAndTriggers) {
    ScriptsAt near(600);
    near.tick(0);
    EXPECT_EQ(near.runs_of(kTick, ""), 1u);
    EXPECT_EQ(near.runs_of("data/hit.lua", "collision_trigger"), 1u);
    EXPECT_EQ(near.rt.find_component(near.trigger), nullptr);

    ScriptsAt far(700);
    far.tick(0);
    EXPECT_TRUE(far.host.calls.empty());
    EXPECT_NE(far.rt.find_component(far.trigger), nullptr);
    EXPECT_EQ(far.rt.periodic_script_runs, 0);

    ScriptsAt unset(0);  // the engine core's KR_NOSCRIPTS: the area is never set
    // Undoes what the base constructor set. The entity stands at the very centre, so nothing but
    // this flag can hold its scripts back.
    unset.rt.update_area_set = false;
    unset.tick(0);
    EXPECT_TRUE(unset.host.calls.empty());
}

TEST(EntityRuntimeSchedule, DefaultTriggerFiresForAPlayerUnitInsideItsBoxAndRadius) {
    struct Row {
        double dx, dy;
        const char* tag;
        bool killed;
    };
    // 16 on both axes is about 22.6 away and still fires, while 17 on one axis alone does not: the
    // box ends at 16, edge included, and the radius reaches at least 22.6. A unit at the centre
    // with another tag does nothing.
    const Row rows[] = {
        {15, 15, "player_unit", true},  {16, -16, "player_unit", true}, {17, 0, "player_unit", false},
        {0, -17, "player_unit", false}, {0, 0, "enemy", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.dx << ", " << row.dy << " " << row.tag);
        NearWorld w;
        const int e = w.entity_at(100, 50);
        w.add(e, "LuaComponent", {{"script_collision_trigger_hit", "data/hit.lua"}});
        const int t = w.add(e, "CollisionTriggerComponent", {});
        const int unit = w.entity_at(100 + row.dx, 50 + row.dy);
        w.rt.add_tag(unit, row.tag);
        w.tick(0);
        // With no fields given, the trigger kills its own entity when it fires.
        EXPECT_EQ(!w.rt.is_alive(e), row.killed);
        ASSERT_EQ(w.runs_of("data/hit.lua", "collision_trigger"), row.killed ? 1u : 0u);
        if (!row.killed) continue;
        const test::ScriptCall& hit = w.host.calls.back();
        // The script is found through the LuaComponent, but runs with the trigger as the updated
        // component.
        EXPECT_EQ(hit.updated_component, t);
        EXPECT_EQ(hit.env, "");  // the trigger is no LuaComponent: the global table
        EXPECT_EQ(hit.args.at(0).num_value, unit);
    }
}

TEST(EntityRuntimeSchedule, TimedTriggerCountsDownThenRunsItsTimerScriptsAndKills) {
    NearWorld w;
    const int e = w.entity_at(0, 0);
    w.add(e, "LuaComponent",
          {{"script_collision_trigger_hit", "data/hit.lua"},
           {"script_collision_trigger_timer_finished", "data/timer.lua"}});
    const int t = w.add(e, "CollisionTriggerComponent", {{"timer_for_destruction", "30"}});
    // Stays within reach during the whole countdown, so a trigger that could fire again would do
    // so.
    w.rt.add_tag(w.entity_at(3, 3), "player_unit");
    w.tick(0);
    // The hit at frame 0 starts the timer at its full value; frames 1 to 29 take one off each,
    // which leaves 1, and frame 30 ends it.
    EXPECT_EQ(w.field(t, "_timer"), "30");
    for (int f = 1; f <= 29; ++f) w.tick(f);
    EXPECT_EQ(w.field(t, "_timer"), "1");
    EXPECT_EQ(w.runs_of("data/timer.lua", "collision_trigger_timer_finished"), 0u);
    EXPECT_TRUE(w.rt.is_alive(e));
    w.tick(30);
    EXPECT_EQ(w.runs_of("data/hit.lua", "collision_trigger"), 1u);  // the countdown does not fire it again
    EXPECT_EQ(w.runs_of("data/timer.lua", "collision_trigger_timer_finished"), 1u);
    EXPECT_FALSE(w.rt.is_alive(e));
}

// Wake-ups under a real Lua host, whose environments read through to the globals.
struct EntityRuntimeScheduleWakeUps : ::testing::Test {
    // Members are built in this order and torn down in reverse, so the archive and seed exist
    // before the host that is given them, and the runtime goes first. The script co.lua appends to
    // its global instead of setting it, so a second wake-up would show as a second entry.
    std::unique_ptr<Wak> wak = test::make_archive({
        {"data/scripts/co.lua",
         "function wake_up_waiting_threads(n) _G.kr_woke = (_G.kr_woke or '') .. GetUpdatedComponentID() .. ':' .. n "
         ".. ';' end\n"},
        {"data/scripts/inherits.lua", "local x = 1\n"},
        {"data/scripts/co_fails.lua", "function wake_up_waiting_threads() error('cannot wake') end\n"},
        {"data/scripts/co_far.lua", "function wake_up_waiting_threads() _G.kr_far_woke = 'yes' end\n"},
    });
    SeedState seed;
    LuaHost host{*wak, &seed};
    std::unique_ptr<EntityRuntime> rt = make_entity_runtime(*wak, host);

    EntityRuntimeScheduleWakeUps() {
        bind_entity_families(host, LuaHostKind::EntityRuntime);
        rt->set_update_area(0, 0, kHalfWidth, kHalfHeight);
    }
    int coroutine_script(int entity, const std::string& file) {
        return rt->create_component(entity, "LuaComponent", {{"script_source_file", file}, {"enable_coroutines", "1"}});
    }
};

TEST_F(EntityRuntimeScheduleWakeUps, EachOwnEnvironmentIsWokenOnceByItsLowestComponent) {
    const int first = rt->create_entity(""), second = rt->create_entity("");
    // The lowest component sits on the entity with the higher id, which tells an order by
    // component from an order by entity.
    const int low = coroutine_script(second, "data/scripts/co.lua");
    // Runs the same file as the component above and shares its environment, so it must add no
    // wake-up of its own.
    coroutine_script(first, "data/scripts/co.lua");
    coroutine_script(first, "data/scripts/inherits.lua");
    const int far = rt->create_entity("");
    rt->find_entity(far)->x = 700;
    const int far_script = coroutine_script(far, "data/scripts/co_far.lua");
    // Run once by hand so that its environment already holds a wake-up function; otherwise the
    // empty kr_far_woke below would prove nothing about the area.
    ASSERT_TRUE(rt->run_script(far, far_script, "data/scripts/co_far.lua", "", {}));
    std::string error;
    // Environments read through to the globals, so inherits.lua sees this function without
    // defining one itself.
    ASSERT_TRUE(host.run_string("function wake_up_waiting_threads() kr_global_woke = 'yes' end", "global", &error));
    rt->set_frame(0);
    rt->update();
    EXPECT_EQ(test::lua_global_text(host, "kr_woke"), std::to_string(low) + ":1;");
    EXPECT_EQ(test::lua_global_text(host, "kr_global_woke"), "");  // inherited from the globals: never called
    EXPECT_EQ(test::lua_global_text(host, "kr_far_woke"), "");     // outside the update area
    // The update leaves neither an environment nor an updated component set behind it.
    EXPECT_EQ(host.env, "");
    EXPECT_EQ(rt->updated_component, 0);
    // The streamed text is evaluated on failure alone, so front is not called on an empty list.
    EXPECT_TRUE(rt->script_errors.empty()) << rt->script_errors.front();
}

TEST_F(EntityRuntimeScheduleWakeUps, AFailingWakeUpIsRecorded) {
    coroutine_script(rt->create_entity(""), "data/scripts/co_fails.lua");
    rt->set_frame(0);
    rt->update();
    ASSERT_EQ(rt->script_errors.size(), 1u);
    EXPECT_TRUE(rt->script_errors[0].starts_with("wake_up_waiting_threads: ")) << rt->script_errors[0];
    // Lua's error puts the script position before its text, so the message is searched instead of
    // compared whole.
    EXPECT_NE(rt->script_errors[0].find("cannot wake"), std::string::npos);
}

}  // namespace
}  // namespace kr
