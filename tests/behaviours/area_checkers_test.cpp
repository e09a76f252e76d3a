// Material area checkers over a counting fake (due frames, success and
// failure, the failure sweep, scripts and kills) and teleporter hitboxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behaviours/area_checkers.h"
#include "behaviours/behaviour_switches.h"
#include "behaviours/teleporters.h"
#include "entities/entity_test_support.h"
#include "lua/lua_switches.h"
#include "switch_guard.h"

namespace kr {
namespace {

// Tests material area checkers and teleporter hitboxes on entities built by hand. For the
// checkers, a fake count stands in for the cell grid: it stores the box it was asked about and
// answers with numbers the test sets, so a test can see both when a checker looked and where. The
// outcome then shows in the calls the recording script host received and in whether the entity is
// still alive. The teleporter test needs no count or scripts and asks directly which hitbox holds
// a point.
struct Box {
    double x0, y0, x1, y1;
    int mode;
};

// The runtime takes pointers to the archive and the script host, so those two are declared before
// it and outlive it. The count captures this world's address, so a world must not be copied or
// moved.
struct CheckerWorld {
    std::unique_ptr<Wak> wak = test::make_archive({});
    test::RecordingScriptHost scripts;
    EntityRuntime rt{wak.get(), &scripts};
    std::vector<Box> boxes;
    int matches = 0, examined = 0;  // what the fake count reports
    AreaCount count = [this](double x0, double y0, double x1, double y1, const std::string&, const std::string&,
                             int& mode) {
        // The mode works both ways: it arrives as the kind of check, 0 for a success box or 1 for
        // a failure line, and leaves as the number of cells examined. It has to be stored before
        // the next line overwrites it.
        boxes.push_back({x0, y0, x1, y1, mode});
        mode = examined;
        return matches;
    };

    int checker(std::map<std::string, std::string> fields, double x = 0, double y = 0) {
        const int id = rt.create_entity("checker");
        rt.find_entity(id)->x = x;
        rt.find_entity(id)->y = y;
        rt.create_component(id, "MaterialAreaCheckerComponent", std::move(fields));
        return id;
    }
    void lua(int entity, const char* field, const char* file) { rt.create_component(entity, "LuaComponent", {{field, file}}); }
    void run(int frame) {
        rt.set_frame(frame);
        run_material_area_checkers(rt, count, {});
    }
};

TEST(AreaCheckers, ACheckerIsDueByItsPeriodOffsetByItsComponentId) {
    CheckerWorld w;
    while (w.rt.next_component_id < 7) w.rt.create_component(w.rt.create_entity("pad"), "ItemComponent", {});
    w.checker({{"update_every_x_frame", "10"}, {"look_for_failure", "0"}});  // component 7
    std::vector<int> due;
    for (int frame = 0; frame < 30; ++frame) {
        // A checker that is due asks for a count, so a longer list of boxes means that this frame
        // was one of its frames.
        const size_t before = w.boxes.size();
        w.run(frame);
        if (w.boxes.size() > before) due.push_back(frame);
    }
    // With component id 7 and a period of 10, a frame is due when frame + 7 divides by 10: 3, 13
    // and 23. The offset spreads checkers of one period over different frames.
    EXPECT_EQ(due, (std::vector<int>{3, 13, 23}));
    for (const char* every : {"0", "1"}) {
        CheckerWorld each;
        each.checker({{"update_every_x_frame", every}});
        for (int frame = 0; frame < 3; ++frame) each.run(frame);
        EXPECT_EQ(each.boxes.size(), 3u) << every;
    }
}

TEST(AreaCheckers, SuccessFiresOnTheCountOrAFullBoxThenKills) {
    CheckerWorld w;
    // A count_min of 0 asks for the full box: 19 matches of 20 stay silent and 20 of 20 succeed.
    // The area is relative to the entity at (100, 50), so x runs from 98 to 102 and y ends at 53.
    const int all = w.checker({{"look_for_failure", "0"}, {"count_min", "0"}, {"material", "water"},
                               {"area_aabb.min_x", "-2"}, {"area_aabb.max_x", "2"}, {"area_aabb.max_y", "3"},
                               {"kill_after_message", "1"}},
                              100, 50);
    w.lua(all, "script_material_area_checker_success", "data/scripts/kr_full.lua");
    w.examined = 20;
    w.matches = 19;
    w.run(0);
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(w.boxes[0].x0, 98);
    EXPECT_EQ(w.boxes[0].x1, 102);
    EXPECT_EQ(w.boxes[0].y1, 53);
    EXPECT_EQ(w.boxes[0].mode, 0);
    EXPECT_TRUE(w.scripts.calls.empty());
    w.matches = 20;
    w.run(1);
    ASSERT_EQ(w.scripts.calls.size(), 1u);
    EXPECT_EQ(w.scripts.calls[0].function, "material_area_checker_success");
    EXPECT_EQ(w.scripts.calls[0].args[0].num_value, 100);
    // The script was still called, with the entity's x as its first argument, before the kill took
    // effect.
    EXPECT_FALSE(w.rt.is_alive(all));

    CheckerWorld five;
    five.lua(five.checker({{"look_for_failure", "0"}, {"count_min", "5"}}), "script_material_area_checker_success",
             "data/scripts/kr_five.lua");
    five.examined = 100;
    // With a count_min above 0 the size of the box no longer matters: 4 of 100 cells are too few,
    // 5 are enough.
    five.matches = 4;
    five.run(0);
    EXPECT_TRUE(five.scripts.calls.empty());
    five.matches = 5;
    five.run(1);
    EXPECT_EQ(five.scripts.calls.size(), 1u);
    five.matches = -1;  // an unloaded cell: nothing that frame
    five.run(2);
    EXPECT_EQ(five.scripts.calls.size(), 1u);
}

TEST(AreaCheckers, FailureSweepsOneLinePerFrameAndFiresBelowAFullLine) {
    CheckerWorld w;
    const int id = w.checker({{"area_aabb.max_x", "3"}, {"area_aabb.max_y", "9"}}, 10.7, 20.2);  // failure: empty field
    w.lua(id, "script_material_area_checker_failed", "data/scripts/kr_dry.lua");
    w.examined = 4;
    w.matches = 4;
    std::vector<double> rows;
    for (int frame = 0; frame < 11; ++frame) {
        w.run(frame);
        rows.push_back(w.boxes.back().y0 - 20);
        EXPECT_EQ(w.boxes.back().y0, w.boxes.back().y1);
        EXPECT_EQ(w.boxes.back().mode, 1);
    }
    // The area is 0 to 9 high, which makes ten rows, one per frame, and frame 10 is back on row 0.
    // The entity's y of 20.2 counts as 20.
    EXPECT_EQ(rows, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    EXPECT_TRUE(w.scripts.calls.empty());

    // One cell short of the full line is a failure. Frame 11 looks at row 1, hence y 21 in the
    // log, and x 10.7 appears there as 11, with the right end 3 further at 14.
    w.matches = 3;
    test::SwitchGuard log(lua_switches().event_log, true);
    testing::internal::CaptureStdout();
    w.run(11);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "frame 11: area checker " + std::to_string(id) +
                                                          " box (11,21)-(14,21): 3 of 4 cells match: FAILED\n");
    ASSERT_EQ(w.scripts.calls.size(), 1u);
    EXPECT_EQ(w.scripts.calls[0].function, "material_area_checker_failed");
    // Without kill_after_message the checker outlives its own message.
    EXPECT_TRUE(w.rt.is_alive(id));
}

TEST(AreaCheckers, AScriptThatKillsAnotherCheckersEntitySilencesIt) {
    CheckerWorld w;
    const int first = w.checker({{"look_for_failure", "0"}});
    const int second = w.checker({{"look_for_failure", "0"}});
    w.lua(first, "script_material_area_checker_success", "data/scripts/kr_first.lua");
    w.lua(second, "script_material_area_checker_success", "data/scripts/kr_second.lua");
    // Functions are keyed by file and function name. This one runs in the middle of the pass,
    // during the first checker's turn, and kills an entity whose turn is still to come.
    w.scripts.functions["data/scripts/kr_first.lua:material_area_checker_success"] = [&](std::string&) {
        w.rt.kill_entity(second);
        return true;
    };
    // Every cell matches, so the second checker would succeed as well if it still had its turn.
    w.examined = w.matches = 3;
    w.run(0);
    EXPECT_EQ(w.boxes.size(), 1u);  // the second, collected alive, is dead by its turn
    ASSERT_EQ(w.scripts.calls.size(), 1u);
    EXPECT_EQ(w.scripts.calls[0].file, "data/scripts/kr_first.lua");
}

// Entities here are put together by hand, so the runtime gets neither an archive nor a script
// host. A portal's hitbox reaches 10 to the right of and 10 below its position.
struct PortalWorld {
    EntityRuntime rt{nullptr, nullptr};
    int portal(const char* name, double x, double y, std::map<std::string, std::string> teleport) {
        const int id = rt.create_entity(name);
        rt.find_entity(id)->x = x;
        rt.find_entity(id)->y = y;
        rt.create_component(id, "TeleportComponent", std::move(teleport));
        rt.create_component(id, "HitboxComponent",
                            {{"aabb_min_x", "0"}, {"aabb_max_x", "10"}, {"aabb_min_y", "0"}, {"aabb_max_y", "10"}});
        return id;
    }
};

TEST(Teleporters, TheHitboxHoldsItsBoundsAndOnlyTheTextOneIsAbsolute) {
    PortalWorld w;
    const int own = w.portal("player", 0, 0, {{"target.x", "1"}});
    w.rt.set_player(own);
    const int gate = w.portal("teleport_gate", 100, 200,
                              {{"target.x", "5"}, {"target.y", "-7"}, {"target_x_is_absolute_position", "1"},
                               {"target_y_is_absolute_position", "true"}});
    double tx = 0, ty = 0;
    int hit = 0;
    EXPECT_FALSE(teleporter_at(w.rt, 5, 5, tx, ty, &hit));  // the player's own is ignored
    // (110, 210) is the far corner of the gate's box, 100 + 10 and 200 + 10. The bounds belong to
    // the box; 110.01 further down is already outside.
    EXPECT_TRUE(teleporter_at(w.rt, 110, 210, tx, ty, &hit));
    EXPECT_EQ(hit, gate);
    EXPECT_EQ(tx, 5);
    // The x flag is "1", so the target x stays 5 as written. The y flag is "true", which does not
    // count as absolute, so y is relative to the gate: 200 - 7 = 193.
    EXPECT_EQ(ty, 193);
    EXPECT_FALSE(teleporter_at(w.rt, 110.01, 210, tx, ty));

    w.rt.set_frame(60);
    test::SwitchGuard log(behaviour_switches().teleport_debug, true);
    testing::internal::CaptureStdout();
    // The result is dropped because the printed line is what counts. It lists the gate although
    // the point is far from it, and leaves out the player's own teleporter, whose box does hold
    // the point.
    teleporter_at(w.rt, 1, 2, tx, ty);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "frame 60: teleporter " + std::to_string(gate) +
                  " teleport_gate at (100, 200): teleport 1 hitbox 1, player (1, 2)\n");
}

}  // namespace
}  // namespace kr
