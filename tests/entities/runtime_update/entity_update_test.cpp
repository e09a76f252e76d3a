// The upkeep phases of the per-tick update, one table of cases: each case sets
// up a small world, runs a range of frames and lists the frames at which what
// it observes changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "update_world.h"

namespace kr {
namespace {

using test::UpdateWorld;

// Drives a table of cases through one parameterised test. A case's arrange fills a fresh
// UpdateWorld and files the ids it makes under names in w.id, which is how observe and before find
// them again later. The test ticks the world frame by frame and turns its state into a string
// through observe; a string is recorded when it differs from the one before. A frame absent from
// changes therefore claims that nothing observable happened there, which is as much part of the
// expectation as the frames listed.
struct UpdateCase {
    const char* name;
    // Both ends are ticked, so 0 to 0 is a single update.
    int from, to;
    std::function<void(UpdateWorld&)> arrange;
    std::function<std::string(UpdateWorld&)> observe;
    std::vector<std::string> changes;                    // "frame: observation", from the first frame on
    std::function<void(UpdateWorld&, int)> before = {};  // runs before each frame's update
};

// One letter per name in the order given, so "DAA" means that the first is dead and the other two
// live.
std::string alive_flags(UpdateWorld& w, std::initializer_list<const char*> names) {
    std::string out;
    for (const char* n : names) out += w.rt.is_alive(w.id[n]) ? 'A' : 'D';
    return out;
}

// Asks for the record, not for life: a killed entity counts as found until its record is purged.
std::string found(UpdateWorld& w, const char* name) { return w.rt.find_entity(w.id[name]) ? "found" : "gone"; }

// The presence of the field is the mark; its value is not read.
std::string blink_state(UpdateWorld& w, const char* life) {
    return w.rt.find_component(w.id[life])->fields.count("_kr_blink_hidden") ? "hidden" : "shown";
}

// Fixed to one decimal so that observations compare as plain text, without the noise of a fraction
// such as 0.1.
std::string one_decimal(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", x);
    return text;
}

// A lifetime of 1000 frames on an entity born at 0 with a physics body.
void blinking_item(UpdateWorld& w, const std::string& name) {
    const int item = w.entity_at(0, 0);
    w.id[name] = item;
    // The lifetime component gets a name of its own because blink_state looks for the mark there,
    // not on the entity.
    w.id[name + "_life"] = w.add(item, "LifetimeComponent", {{"lifetime", "1000"}});
    w.add(item, "PhysicsBodyComponent", {});
}

// A plate at (x, 100) with a 20 by 20 box, checked every 5 frames, with a script for its changes.
void plate_at(UpdateWorld& w, const char* name, double x) {
    const int plate = w.entity_at(x, 100);
    // The name stands for the component, not for the plate's entity, since the cases read mState
    // and mNextCheckFrame from it.
    w.id[name] = w.add(plate, "PressurePlateComponent",
                       {{"aabb_min.x", "-10"},
                        {"aabb_max.x", "10"},
                        {"aabb_min.y", "-10"},
                        {"aabb_max.y", "10"},
                        {"check_every_x_frames", "5"},
                        {"material_percent", "0.5"},
                        {"mState", "0"}});
    w.add(plate, "LuaComponent", {{"script_pressure_plate_change", "data/scripts/plate.lua"}});
}

const UpdateCase kCases[] = {
    {"LoadTimerFiresAtItsFrameThenHoldsMinusOne",
     128,
     132,
     [](UpdateWorld& w) {
         const std::map<std::string, std::string> load = {{"entity_file", "data/entities/spark.xml"},
                                                          {"kill_entity", "0"}};
         auto with_timer = [&](const char* t) {
             auto f = load;
             f["mTimerTriggerFrame"] = t;
             return w.add(w.entity_at(0, 0), "LoadEntitiesComponent", f);
         };
         w.id["timer"] = with_timer("130");
         // Neither -1 nor an empty frame may load anything: the count of sparks is 0 at 128 and
         // stays 1 from 130 on, which is the first timer's alone.
         with_timer("-1");
         with_timer("");
     },
     [](UpdateWorld& w) {
         return w.field(w.id["timer"], "mTimerTriggerFrame") + " sparks " +
                std::to_string(w.rt.entities_with_file_matching("spark.xml").size());
     },
     {"128: 130 sparks 0", "130: -1 sparks 1"}},

    {"TimeoutRunsAtTheUpdateOfItsDueFrame",
     128,
     131,
     [](UpdateWorld& w) {
         w.id["e"] = w.entity_at(0, 0);
         w.id["c"] = w.add(w.id["e"], "LuaComponent", {});
         w.rt.timeouts.push_back({130, w.id["e"], w.id["c"], "data/scripts/later.lua", "later"});
         // Due after the last frame of the case, so it has to stay in the list when the earlier
         // one is taken out.
         w.rt.timeouts.push_back({200, w.id["e"], w.id["c"], "data/scripts/later.lua", "much_later"});
     },
     [](UpdateWorld& w) {
         std::string out;
         // Lists the calls of the whole case so far, so a timeout that ran twice would show twice;
         // a "?" marks a call made under the wrong entity or component.
         for (const auto& call : w.host.calls)
             out +=
                 call.function + (call.updated_entity == w.id["e"] && call.updated_component == w.id["c"] ? " " : "? ");
         return out + "waiting " + std::to_string(w.rt.timeouts.size());
     },
     {"128: waiting 2", "130: later waiting 1"}},

    {"KilledEntityIsFoundForTwoUpdatesThenPurged",
     51,
     54,
     [](UpdateWorld& w) {
         // Dates the death to frame 50: the updates of 51 and 52 still find the record, the one of
         // 53 removes it together with its component.
         w.rt.set_frame(50);
         w.id["dead"] = w.entity_at(0, 0);
         w.id["dead_part"] = w.add(w.id["dead"], "LuaComponent", {});
         w.rt.kill_entity(w.id["dead"]);
         w.id["parked"] = w.entity_at(0, 0);
         // Dead by its flag without kill_entity; being parked keeps its record past the purge.
         w.rt.find_entity(w.id["parked"])->alive = false;
         w.rt.find_entity(w.id["parked"])->parked = true;
         w.id["player"] = w.entity_at(0, 0);
         // The player's record outlasts the purge too, although it is killed at the same frame as
         // the others.
         w.rt.set_player(w.id["player"]);
         w.rt.kill_entity(w.id["player"]);
     },
     [](UpdateWorld& w) {
         return "dead " + found(w, "dead") + " part " + (w.rt.components.count(w.id["dead_part"]) ? "kept" : "freed") +
                " parked " + found(w, "parked") + " player " + found(w, "player");
     },
     {"51: dead found part kept parked found player found", "53: dead gone part freed parked found player found"}},

    {"LifetimeIsCutToWholeFrames",
     8,
     11,
     [](UpdateWorld& w) {
         w.id["e"] = w.entity_at(0, 0);
         // 10.7 counts as 10, so the entity born at 0 dies in the update of frame 10, not 11.
         w.add(w.id["e"], "LifetimeComponent", {{"lifetime", "10.7"}});
     },
     [](UpdateWorld& w) { return alive_flags(w, {"e"}); },
     {"8: A", "10: D"}},

    {"ItemBlinksEveryEighthFrameWithAHundredLeftButNotAsAChild",
     895,
     905,
     [](UpdateWorld& w) {
         // Hidden at 896 and 904, the multiples of 8 in the range, with 104 and 96 of the 1000
         // frames left.
         blinking_item(w, "item");
         blinking_item(w, "child");
         w.rt.find_entity(w.id["child"])->parent = w.id["item"];
     },
     [](UpdateWorld& w) { return blink_state(w, "item_life") + " child " + blink_state(w, "child_life"); },
     {"895: shown child shown", "896: hidden child shown", "897: shown child shown", "904: hidden child shown",
      "905: shown child shown"}},

    {"ItemBlinksEverySecondFrameWithTenLeft",
     990,
     993,
     [](UpdateWorld& w) { blinking_item(w, "item"); },
     [](UpdateWorld& w) { return blink_state(w, "item_life"); },
     {"990: hidden", "991: shown", "992: hidden", "993: shown"}},

    {"FadingSpritesTellTheShareOfTheLifeGone",
     0,
     3,
     [](UpdateWorld& w) {
         w.id["e"] = w.entity_at(0, 0);
         // The share is age over lifetime: 3 / 10 = 0.3 at frame 3, and 0.0 at birth.
         w.add(w.id["e"], "LifetimeComponent", {{"lifetime", "10"}, {"fade_sprites", "1"}});
     },
     [](UpdateWorld& w) { return w.blinks.empty() ? "none" : one_decimal(w.blinks.back().second); },
     {"0: 0.0", "1: 0.1", "2: 0.2", "3: 0.3"}},

    {"SpriteEndsWithItsAnimation",
     7,
     10,
     [](UpdateWorld& w) {
         w.id["e"] = w.entity_at(0, 0);
         // There is no LifetimeComponent here, so the death at frame 9 comes from the animation's
         // end.
         w.add(w.id["e"], "SpriteComponent",
               {{"image_file", "data/sprites/puff.xml"},
                {"rect_animation", "puff"},
                {"kill_entity_after_finished", "1"}});
     },
     [](UpdateWorld& w) { return alive_flags(w, {"e"}); },
     {"7: A", "9: D"}},

    {"GameEffectOfOneFrameEndsItsPolymorph",
     5,
     7,
     [](UpdateWorld& w) {
         // The effect with 1 frame reaches 0 in the first update and its carrier dies; those that
         // start at 0 or -1 do not run out.
         for (const char* frames : {"1", "0", "-1"}) {
             const int e = w.entity_at(0, 0);
             w.id[frames] = e;
             w.id[std::string("fx") + frames] = w.add(e, "GameEffectComponent", {{"frames", frames}});
         }
     },
     [](UpdateWorld& w) {
         std::string out = w.field(w.id["fx1"], "frames") + " " + alive_flags(w, {"1", "0", "-1"}) + " ended";
         // Entity and component must both match to count as own. The list is not emptied between
         // frames, so a second ending would add a word.
         for (const auto& [e, c] : w.polymorphs_ended) out += e == w.id["1"] && c == w.id["fx1"] ? " own" : " other";
         return out;
     },
     {"5: 0 DAA ended own"}},

    {"PlatePressedByAMortalIsCheckedAgainOnlyAfterItsPeriod",
     10,
     16,
     [](UpdateWorld& w) {
         // The box reaches from 90 to 110, so the mortal at 105 stands on the plate.
         plate_at(w, "plate", 100);
         w.id["mortal"] = w.entity_at(105, 100);
         w.rt.add_tag(w.id["mortal"], "mortal");
         w.entity_at(100, 100);  // not mortal: never presses
     },
     [](UpdateWorld& w) {
         std::string out = "state " + w.field(w.id["plate"], "mState") + " next " +
                           w.field(w.id["plate"], "mNextCheckFrame") + " events";
         for (const auto& call : w.host.calls)
             if (call.function == "pressure_plate_change") out += " " + one_decimal(call.args.at(0).num_value);
         return out;
     },
     {"10: state 1 next 15 events 1.0", "15: state 0 next 20 events 1.0 0.0"},
     [](UpdateWorld& w, int frame) {
         // The mortal leaves at 12, but the check of frame 10 set the next one to 10 + 5 = 15, so
         // the plate stays pressed until then.
         if (frame == 12) w.rt.find_entity(w.id["mortal"])->x = 300;
     }},

    {"PlatePressedByCellsAboveItsShareOfTheBox",
     0,
     0,
     [](UpdateWorld& w) {
         plate_at(w, "full", 0.5);
         plate_at(w, "half", 1000);
         w.rt.callbacks.count_cells_in_box = [&w](int x0, int y0, int x1, int y1) {
             // The plates are told apart by position; the one at 1000 returns before the note is
             // written, so the note holds the other's box.
             if (x0 > 500) return 200;  // 0.5 of the 20 by 20 box: not more than the share
             // In x the box is -9.5 to 10.5 and arrives as -9 and 10, cut towards zero; in y it is
             // 90 to 110 and arrives as 89 and 109.
             w.note =
                 std::to_string(x0) + "," + std::to_string(y0) + "," + std::to_string(x1) + "," + std::to_string(y1);
             // One cell more than half of the 400, which is enough to press.
             return 201;
         };
     },
     [](UpdateWorld& w) {
         return "full " + w.field(w.id["full"], "mState") + " half " + w.field(w.id["half"], "mState") + " box " +
                w.note;
     },
     {"0: full 1 half 0 box -9,89,10,109"}},

    {"ChildFollowsItsParentAtItsOffset",
     0,
     1,
     [](UpdateWorld& w) {
         w.id["parent"] = w.entity_at(10, 20);
         w.id["child"] = w.entity_at(15, 20);
         // Comes after both are placed: the offset kept is the distance at this moment, 15 - 10 =
         // 5 in x and 0 in y.
         w.rt.add_child(w.id["parent"], w.id["child"]);
     },
     [](UpdateWorld& w) {
         const EntityRecord* c = w.rt.find_entity(w.id["child"]);
         return std::to_string(int(c->x)) + "," + std::to_string(int(c->y));
     },
     {"0: 15,20", "1: 105,100"},
     [](UpdateWorld& w, int frame) {
         // Moved ahead of the update, so the child follows within the same frame, to 100 + 5.
         if (frame == 1) w.rt.set_transform(w.id["parent"], 100, 100, 0, 1, 1);
     }},
};

struct EntityRuntimeUpdate : ::testing::TestWithParam<UpdateCase> {};

TEST_P(EntityRuntimeUpdate, Case) {
    const UpdateCase& c = GetParam();
    UpdateWorld w;
    c.arrange(w);
    std::vector<std::string> changes;
    std::string last;
    for (int frame = c.from; frame <= c.to; ++frame) {
        // An empty std::function throws when called, and most cases leave this one empty.
        if (c.before) c.before(w, frame);
        w.tick(frame);
        std::string now = c.observe(w);
        // The first frame is recorded even if its observation is an empty string, which would
        // equal the initial last.
        if (changes.empty() || now != last) changes.push_back(std::to_string(frame) + ": " + now);
        last = std::move(now);
    }
    EXPECT_EQ(changes, c.changes);
}

// The case name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, EntityRuntimeUpdate, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UpdateCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kr
