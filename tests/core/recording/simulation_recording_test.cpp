/*
 * Checks what record_simulation writes into a command sink for one frame: which kernels run, in
 * what order, over which argument buffers, and which fills and copies surround them. The fixture
 * keeps inputs, pc, the upload queue and one SimulationFrame; each record() returns a new
 * RecordingSink, but the SimulationFrame carries over. Much of what is tested depends on that
 * carry-over: a clear or a direct dispatch is often needed only because of what the frame before
 * did. Cases in such tables therefore form a sequence, and moving or removing one changes what the
 * next should expect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>

#include "core/recording/simulation_recording.h"
#include "gpu/fx_gates.h"
#include "gpu/tile_activity.h"
#include "gpu/work63_layout.h"
#include "recording_fake.h"

namespace kr {
namespace {

using test::Cmd;
using test::Command;
using test::RecordingSink;

// A context without a device: the recording only names its buffers.
struct SimulationRecording : testing::Test {
    GpuContext g;
    PC pc;
    SimulationInputs in;
    SimulationFrame frame;
    bool batching = true;
    std::vector<PendingUpload> pending;
    // Holds pointers to the members above, so uploads queued in pending are what the recording
    // sees, and it empties that same vector.
    GpuWriteContext uploads{&batching, &g, &pending};

    SimulationRecording() {
        // No buffer is really created here, so the size of the frame's staging buffer is filled in
        // by hand for the upload path.
        g.stagingFrame.size = kStagingFrameBytes;
        pc.gw = kGridW;
        pc.gh = kGridH;
        pc.ow = 1280;
        pc.oh = 720;
        // A negative material means no brush; 0 is a material and does paint.
        pc.brush_mat = -1;
        pc.view_x = 300;
        pc.view_y = -200;
        // With this cleared, terrain is dispatched only when a test scrolls, adds far blocks or
        // sets the flag itself.
        frame.regenerate = false;
        in.tick_due = true;
        in.tick = 7;
        in.entity_slots = 10;
        in.uploads = &uploads;
    }

    // pc, in and frame go in by reference, so what the recording leaves in them is there for the
    // next call and for the checks.
    RecordingSink record() {
        RecordingSink sink(g);
        record_simulation(sink, g, pc, in, frame);
        return sink;
    }
};

bool has(const std::vector<std::string>& v, std::string_view s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST_F(SimulationRecording, FrameWithoutTickOnlyDrawsMovesTheWindowAndReadsBack) {
    // All the inputs below would give the simulation work to do in a tick. They are set to show
    // that, without one, the work is held back and not just missing.
    in.tick_due = false;
    in.rigid_count = 3;
    in.edit_count = 5;
    in.gpu_lua = true;
    pc.ent_count = 4;
    pc.brush_mat = 2;
    pc.shift_x = 1;
    pending.push_back({&g.cells, 64, {1, 2, 3, 4}});
    const RecordingSink sink = record();
    const std::vector<std::string> kernels = sink.kernel_order();

    for (const char* k : {"intent", "apply", "react", "burn", "explode_rays", "edits", "ents_prev", "gpu_lua",
                          "entities", "displace", "vines", "rigid_events", "rigid_solve", "rigid_commit", "rigid_frame",
                          "rigid_burn", "rigid_raster", "proj_spawn"})
        EXPECT_FALSE(has(kernels, k)) << k;
    for (const char* k : {"terrain", "paint", "sprites", "projectiles", "fx_hand", "proj_step", "fx_anims",
                          "particle_req", "fx_particles"})
        EXPECT_TRUE(has(kernels, k)) << k;
    // Pass 1 of the effect kernels is the one that draws without advancing anything, so it must be
    // the only one used here.
    for (const char* k : {"projectiles", "fx_hand", "proj_step", "fx_anims", "particle_req", "fx_particles"})
        for (const Command& d : sink.dispatches(k)) EXPECT_EQ(d.pc.pass_, 1) << k;
    EXPECT_EQ(sink.dispatches("proj_step").size(), 1u) << "no spawn step without a tick";

    // Source and destination in pairs, without order, since only the presence of the copies
    // matters here.
    std::set<std::pair<std::string, std::string>> copies;
    for (const Command& c : sink.of(Cmd::copy)) copies.insert({c.src, c.dst});
    for (const auto& pair : {std::pair<std::string, std::string>{"stagingFrame", "cells"},
                             {"cells", "cellsPrev"},
                             {"cellsPrev", "strip"},
                             {"ents", "entRead"},
                             {"cells", "cellsRead"},
                             {"ctrl", "ctrlR"}})
        EXPECT_TRUE(copies.count(pair)) << pair.first << " -> " << pair.second;
    // There are three bodies, but their state is sent to the GPU only in a tick.
    EXPECT_FALSE(copies.count({"rigidHost", "rigidBodies"}));
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(pc.pass_, 0);
}

// Every pass stamp the profiler reads is written with or without a tick.
TEST_F(SimulationRecording, PassStampsInPlanOrder) {
    for (bool tick : {true, false}) {
        in.tick_due = tick;
        std::vector<uint32_t> stamps;
        for (const Command& c : record().of(Cmd::timestamp))
            if (c.pool == StampPool::pass) stamps.push_back(c.first);
        // The numbers left out, 7, 8 and 14 to 16, are those the render recording writes, so the
        // two together fill 0 to 17.
        EXPECT_EQ(stamps, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 17})) << tick;
    }
}

// A frame whose GPU sections nobody takes writes its frame stamp alone.
TEST_F(SimulationRecording, WithoutPassStampsOnlyTheFrameStamp) {
    RecordingSink sink(g);
    // Has to come before the recording, which is why this test builds its sink by hand instead of
    // calling record().
    sink.set_pass_stamps(false);
    record_simulation(sink, g, pc, in, frame);
    const std::vector<Command> stamps = sink.of(Cmd::timestamp);
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(stamps[0].pool, StampPool::frame);
    EXPECT_EQ(stamps[0].first, 0u);
}

// Each speed step makes eight movement passes: two column_moves dispatches of two passes each and
// four pairs of intent and apply. Three steps give 24.
TEST_F(SimulationRecording, SpeedThreeRunsTwentyFourMovesAndThreeReactionRounds) {
    in.speed = 3;
    const RecordingSink sink = record();
    // Each step: passes 0 and 1 by column_moves, 2 to 5 by intent and apply, 6 and 7 by column_moves.
    const std::vector<Command> columns = sink.dispatches("column_moves");
    const std::vector<Command> intent = sink.dispatches("intent");
    ASSERT_EQ(columns.size(), 6u);
    ASSERT_EQ(intent.size(), 12u);
    ASSERT_EQ(sink.dispatches("apply").size(), 12u);
    for (int s = 0; s < 3; ++s) {
        for (int k = 0; k < 2; ++k) {
            // The two column_moves dispatches of a step carry the first pass they cover, 0 and 6.
            EXPECT_EQ(columns[s * 2 + k].pc.pass_, 6 * k);
            // Steps are numbered on through the ticks as speed * tick + step, so tick 7 at speed 3
            // covers 21, 22 and 23.
            EXPECT_EQ(columns[s * 2 + k].pc.frame, 3 * 7 + s);
        }
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(intent[s * 4 + p].pc.pass_, 2 + p);
            EXPECT_EQ(intent[s * 4 + p].pc.frame, 3 * 7 + s);
            // Both kernels of a pair must work with the same step number.
            EXPECT_EQ(sink.dispatches("apply")[s * 4 + p].pc.frame, intent[s * 4 + p].pc.frame);
        }
    }
    // The reactions run per step as well: three rounds of six phases and one burn, under the same
    // numbers as the movement.
    const std::vector<Command> react = sink.dispatches("react");
    const std::vector<Command> burn = sink.dispatches("burn");
    ASSERT_EQ(react.size(), 18u);
    ASSERT_EQ(burn.size(), 3u);
    for (int s = 0; s < 3; ++s) {
        for (int p = 0; p < 6; ++p) {
            EXPECT_EQ(react[s * 6 + p].pc.pass_, kReactPhases[p]);
            EXPECT_EQ(react[s * 6 + p].pc.frame, 21 + s);
        }
        EXPECT_EQ(burn[s].pc.pass_, 0);
        EXPECT_EQ(burn[s].pc.frame, 21 + s);
    }
    // The step numbers were only lent to pc.frame; after the recording it holds the tick itself.
    EXPECT_EQ(pc.frame, 7);
}

// Paint runs before movement and again at the head of each further speed
// step: the movement dispatch it precedes (column_moves or intent, six a
// step) has these indexes.
TEST_F(SimulationRecording, PaintRepeatsAtTheStartOfEachFurtherSpeedStep) {
    struct Case {
        int speed;
        int brush;
        std::vector<int> before_move;
    };
    // Brush 0 is included to show that it paints, unlike -1. At speed 3 the repeats come before
    // moves 6 and 12, the first of the second and third steps.
    for (const Case& c : {Case{3, 4, {0, 6, 12}}, Case{1, 0, {0}}, Case{3, -1, {}}}) {
        in.speed = c.speed;
        pc.brush_mat = c.brush;
        std::vector<int> got;
        int moves = 0;
        bool painted = false;
        for (const Command& cmd : record().cmds) {
            if (cmd.kind != Cmd::dispatch) continue;
            // The paint kernel also builds the tile lists in its other passes, so only pass 0
            // counts as painting.
            if (cmd.kernel == "paint" && cmd.pc.pass_ == 0) painted = true;
            if (cmd.kernel == "intent" || cmd.kernel == "column_moves") {
                if (painted) got.push_back(moves);
                painted = false;
                ++moves;
            }
        }
        EXPECT_EQ(got, c.before_move) << "speed " << c.speed << " brush " << c.brush;
    }
}

// Each movement pass runs over the tile list the paint kernel's pass 1 built
// just before it (pass 3 for the two vertical passes of column_moves), each
// speed step's react phases and burn over the lists its pass 2 built; the tile stamps are zeroed (every tile woken) when cells
// changed outside the tracked kernels or the frames do not follow on.
TEST_F(SimulationRecording, CellPassesRunOverTileListsAndWakeTilesWhenCellsChangeBehindIt) {
    // Entities change cells after the movement lists are built, which would make the react list a
    // direct dispatch; without them it runs over its gate.
    in.entity_slots = 0;
    const RecordingSink first = record();
    // The step's first list is always built; the others, and the react list
    // without entities, bodies or GPU Lua, over their gates.
    struct Builder {
        int32_t pass;
        uint64_t gate;  // 0: built directly
    };
    // Six movement lists and the react list. The first and the last movement list serve
    // column_moves, which covers two passes per dispatch, and the four between serve intent and
    // apply.
    const Builder builders[] = {{list_builder_pass(kListTwoPass, 0), 0},
                                {list_builder_pass(kListOnePass, 1), list_gate_offset(1)},
                                {list_builder_pass(kListOnePass, 2), list_gate_offset(2)},
                                {list_builder_pass(kListOnePass, 3), list_gate_offset(3)},
                                {list_builder_pass(kListOnePass, 4), list_gate_offset(4)},
                                {list_builder_pass(kListTwoPass, 5), list_gate_offset(5)},
                                {kListReact, kReactListGateOffset}};
    const std::vector<Command> lists = first.dispatches("paint");
    ASSERT_EQ(lists.size(), std::size(builders));
    for (size_t k = 0; k < lists.size(); ++k) {
        EXPECT_EQ(lists[k].pc.pass_, builders[k].pass) << k;
        if (builders[k].gate == 0) {
            // A direct builder is a single group, while a gated one takes its group count from
            // work63.
            EXPECT_EQ(lists[k].groups.x * lists[k].groups.y * lists[k].groups.z, 1u) << k;
        } else {
            EXPECT_EQ(lists[k].src, "work63") << k;
            EXPECT_EQ(lists[k].offset, builders[k].gate) << k;
        }
    }
    for (const char* k : {"column_moves", "intent", "apply", "react", "burn"})
        for (const Command& d : first.dispatches(k)) {
            // The movement and react kernels read their group counts from the same place, which
            // each list builder fills anew before they run; burn has arguments of its own.
            EXPECT_EQ(d.src, "work63") << k;
            EXPECT_EQ(d.offset, std::string(k) == "burn" ? kWork63BurnArgsOffset : kWork63TileArgsOffset) << k;
        }
    EXPECT_FALSE(first.find([](const Command& c) { return c.kind == Cmd::fill && c.dst == "intent"; }) >= 0);

    struct Case {
        const char* what;
        void (*set)(SimulationRecording&);
        int stamp_fills;
    };
    // The cases run in this order on one SimulationFrame. Some are followed by a case for the tick
    // after, which shows whether the change still counts then. Forcing every tile awake gives
    // seven fills, as many as there are list builders.
    const Case cases[] = {
        {"the next tick", [](SimulationRecording&) {}, 0},
        {"a frame jump", [](SimulationRecording& t) { t.in.speed = 2; }, 1},
        {"every tile forced awake", [](SimulationRecording& t) { t.in.all_tiles_awake = true; }, 7},
        {"an edit, which stamps its own cells", [](SimulationRecording& t) { t.in.edit_count = 1; }, 0},
        {"GPU Lua, before the react phases and next tick", [](SimulationRecording& t) { t.in.gpu_lua = true; }, 1},
        {"the tick after GPU Lua", [](SimulationRecording&) {}, 1},
        {"a cell upload",
         [](SimulationRecording& t) {
             t.pending.push_back({&t.g.cells, 64, {1, 2, 3, 4}});
         },
         1},
        {"a scroll", [](SimulationRecording& t) { t.pc.shift_x = 2; }, 1},
        {"rigid bodies, whose raster stamps its tiles", [](SimulationRecording& t) { t.in.rigid_count = 1; }, 0},
        {"the tick the bodies left", [](SimulationRecording&) {}, 0},
    };
    for (const Case& c : cases) {
        c.set(*this);
        // Picks the tick whose first step follows the last one recorded, so that no case jumps by
        // accident. The frame jump works by rounding: if step 9 is next, speed 2 gives tick 9 / 2
        // = 4, whose first step is 8, not 9.
        in.tick = int32_t(frame.next_movement_frame / in.speed);
        int fills = 0;
        // Both offset and size are compared, since work63 is also filled elsewhere, for instance
        // to close the effect gates.
        for (const Command& f : record().of(Cmd::fill))
            if (f.dst == "work63" && f.offset == kWork63TileStampsOffset && f.size == kWork63TileStampsBytes) ++fills;
        EXPECT_EQ(fills, c.stamp_fills) << c.what;
        in = SimulationInputs{};
        // The inputs were just put back to their defaults, so what every case needs is set again.
        in.tick_due = true;
        in.uploads = &uploads;
        pc.shift_x = 0;
    }
}

// Woken tiles have every list built; kernels that change cells after the
// movement lists have the react list built; so does a recording of the react
// phases alone.
TEST_F(SimulationRecording, ListBuildersRunOverGatesUnlessTheListsBeforeThemMissedCells) {
    struct Case {
        const char* what;
        void (*set)(SimulationRecording&);
        size_t gated;  // of the seven builders
    };
    // Of the seven builders the first is direct in every case, so 6 is the most that can be gated.
    // Anything that changes cells between movement and reactions makes the react list direct too,
    // which leaves 5.
    const Case cases[] = {
        {"nothing outside the cell passes", [](SimulationRecording& t) { t.in.entity_slots = 0; }, 6},
        {"every tile forced awake",
         [](SimulationRecording& t) {
             t.in.entity_slots = 0;
             t.in.all_tiles_awake = true;
         },
         0},
        {"entities", [](SimulationRecording&) {}, 5},
        {"rigid bodies",
         [](SimulationRecording& t) {
             t.in.entity_slots = 0;
             t.in.rigid_count = 1;
         },
         5},
        {"GPU Lua",
         [](SimulationRecording& t) {
             t.in.entity_slots = 0;
             t.in.gpu_lua = true;
         },
         5},
    };
    // The fixture's inputs with ten entity slots, which is why the case for entities has nothing
    // to set.
    const SimulationInputs base = in;
    for (const Case& c : cases) {
        in = base;
        c.set(*this);
        size_t gated = 0;
        // There is no brush, so each paint dispatch is a list builder, and the gated ones are
        // known by their argument buffer.
        for (const Command& d : record().dispatches("paint")) gated += d.src == "work63" ? 1 : 0;
        EXPECT_EQ(gated, c.gated) << c.what;
    }
    in = base;
    in.entity_slots = 0;
    RecordingSink alone(g);
    // Recorded without the movement before it, so no earlier list or gate can be relied on and the
    // react list is built directly.
    record_cell_reactions(alone, g, pc, in);
    const std::vector<Command> lists = alone.dispatches("paint");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].groups.x, 1u) << "the react list of the react phases alone";
}

// The effect kernels run over their gates, each tick closing the next tick's
// set first; requests run their kernel without its gate, and uploads of
// effect state every gated one up to the next tick.
TEST_F(SimulationRecording, EffectKernelsRunOverTheirGatesUnlessRequestsOrUploadsGiveThemWork) {
    // Recorded only for its effect on frame; its commands are dropped.
    record();  // the first frame wakes them all
    // Each kernel with the gate that decides whether it has work. For proj_step that is its
    // gathering pass, not the step itself.
    const std::vector<std::pair<std::string, FxGate>> gated{{"proj_spawn", FxGate::spawn},
                                                            {"proj_step", FxGate::gather},
                                                            {"fx_anims", FxGate::anims},
                                                            {"particle_req", FxGate::settle},
                                                            {"fx_particles", FxGate::particles}};
    const std::set<std::string> all{"proj_spawn", "proj_step", "fx_anims", "particle_req", "fx_particles"};
    // The kernels in direct are expected to run without their gate, and the rest of the five over
    // it.
    struct Case {
        const char* what;
        void (*set)(SimulationRecording&);
        bool tick;
        std::set<std::string> direct;
    };
    // A sequence again. The upload in the paused frame makes the kernels that run in it direct,
    // and still does so in the tick after, which has not yet seen it; only the tick after that
    // goes back to the gates.
    const Case cases[] = {
        {"a tick", [](SimulationRecording&) {}, true, {}},
        {"spawn requests", [](SimulationRecording& t) { t.in.spawn_requests = 2; }, true, {"proj_spawn"}},
        {"particle requests", [](SimulationRecording& t) { t.in.particle_requests = 1; }, true, {"particle_req"}},
        {"an upload into fxState", [](SimulationRecording& t) { t.pending.push_back({&t.g.fxState, 64, {1, 2, 3, 4}}); },
         true, all},
        {"a paused frame with an upload into fxCtl",
         [](SimulationRecording& t) { t.pending.push_back({&t.g.fxCtl, 64, {1, 2, 3, 4}}); }, false,
         {"fx_anims", "particle_req", "fx_particles"}},
        {"the tick after it", [](SimulationRecording&) {}, true, all},
        {"the next tick", [](SimulationRecording&) {}, true, {}},
    };
    int32_t ticks = in.tick;
    for (const Case& c : cases) {
        in.tick_due = c.tick;
        // The tick is set in pc.frame too, because the gate offsets depend on it.
        in.tick = pc.frame = ticks;
        in.spawn_requests = in.particle_requests = 0;
        c.set(*this);
        const RecordingSink sink = record();
        for (const auto& [kernel, gate] : gated) {
            std::vector<Command> runs = sink.dispatches(kernel);
            // A tick has two proj_step dispatches, pass 2 and then pass 0, and only pass 2 runs
            // over this gate. A frame without a tick has only pass 1, so nothing is left, as the
            // next check wants.
            if (kernel == "proj_step")
                std::erase_if(runs, [](const Command& d) { return d.pc.pass_ != 2; });  // the gathering pass
            if (!c.tick && (kernel == "proj_spawn" || kernel == "proj_step")) {
                EXPECT_TRUE(runs.empty()) << c.what << ": " << kernel;
                continue;
            }
            ASSERT_EQ(runs.size(), 1u) << c.what << ": " << kernel;
            if (c.direct.count(kernel)) {
                // An empty source is how the fake sink shows a dispatch with its group count given
                // directly.
                EXPECT_EQ(runs[0].src, "") << c.what << ": " << kernel;
            } else {
                EXPECT_EQ(runs[0].src, "work63") << c.what << ": " << kernel;
                // Each tick reads the set of gates that belongs to it, so the right gate at the
                // offset of another tick would be wrong as well.
                EXPECT_EQ(runs[0].offset, fx_gate_offset(gate, ticks)) << c.what << ": " << kernel;
            }
        }
        // The fill starts at the spawn gate, the first of a set, and covers the whole set of the
        // following tick. A frame without a tick must not do this, as no tick comes due to open
        // them again.
        const long closes = sink.find([&](const Command& f) {
            return f.kind == Cmd::fill && f.dst == "work63" && f.offset == fx_gate_offset(FxGate::spawn, ticks + 1) &&
                   f.size == kFxGateSetBytes;
        });
        EXPECT_EQ(closes >= 0, c.tick) << c.what;
        // A paused frame does not use up a tick, so the case after it gets the same number.
        if (c.tick) ++ticks;
    }
}

// Sprite layer 0 is cleared every frame; layers 1 and 2, which only the
// sprites draw into, after a frame whose sprites drew (and at the start).
TEST_F(SimulationRecording, SpriteLayersOfTheSpritesAloneAreClearedOnlyAfterTheyDrew) {
    struct Frame {
        int32_t sprites;
        bool cleared;  // layers 1 and 2
    };
    // The first frame clears because nothing is known of the layers yet. The frame with three
    // sprites finds them still empty and does not clear; the one after it must, to remove what was
    // drawn.
    const Frame frames[] = {{0, true}, {0, false}, {3, false}, {0, true}, {0, false}};
    for (size_t k = 0; k < std::size(frames); ++k) {
        pc.ent_count = frames[k].sprites;
        std::set<std::string> cleared;
        // Only fills of a whole buffer count, which leaves out the small ones into other buffers.
        for (const Command& f : record().of(Cmd::fill))
            if (f.size == VK_WHOLE_SIZE) cleared.insert(f.dst);
        EXPECT_EQ(cleared.count("spriteLayer0"), 1u) << "frame " << k;
        EXPECT_EQ(cleared.count("spriteLayer1"), frames[k].cleared ? 1u : 0u) << "frame " << k;
        EXPECT_EQ(cleared.count("spriteLayer2"), frames[k].cleared ? 1u : 0u) << "frame " << k;
    }
}

// bodyCells is cleared before each raster, once more the tick after the last,
// and in a tick that uploads into it; otherwise it holds nothing to clear.
TEST_F(SimulationRecording, BodyCellsAreClearedOnlyWhenTheyMayHoldCells) {
    struct Case {
        const char* what;
        uint32_t rigid_count;
        bool upload;
        bool cleared;
    };
    // Also a sequence: the tick after a body left still clears, to remove its last raster, and the
    // next one does not. An upload is cleared in its own tick and leaves nothing for the next.
    const Case cases[] = {
        {"no bodies", 0, false, false}, {"a body", 1, false, true},  {"the tick it left", 0, false, true},
        {"the tick after", 0, false, false}, {"an upload", 0, true, true}, {"the tick after the upload", 0, false, false},
    };
    for (const Case& c : cases) {
        in.rigid_count = c.rigid_count;
        if (c.upload) pending.push_back({&g.bodyCells, 0, {1, 0, 0, 0}});
        int fills = 0;
        for (const Command& f : record().of(Cmd::fill))
            if (f.dst == "bodyCells") ++fills;
        EXPECT_EQ(fills, c.cleared ? 1 : 0) << c.what;
        pending.clear();
        // Moves on to the following tick, so the cases are successive ticks and not one tick
        // recorded again.
        ++in.tick;
    }
}

TEST_F(SimulationRecording, EditsDispatchOneGroupPerRecordUpTo256) {
    struct Case {
        uint32_t count;
        bool tick;
        std::vector<uint32_t> groups;
    };
    // 300 edits are cut to 256 groups and 12 give 12. With no edits, or without a tick, neither
    // the rays nor the edits are dispatched.
    for (const Case& c : {Case{300, true, {256}}, Case{256, true, {256}}, Case{12, true, {12}}, Case{0, true, {}},
                          Case{12, false, {}}}) {
        in.edit_count = c.count;
        in.tick_due = c.tick;
        const RecordingSink sink = record();
        std::vector<uint32_t> groups;
        for (const Command& d : sink.dispatches("explode_rays")) groups.push_back(d.groups.x);
        EXPECT_EQ(groups, c.groups) << c.count;
        // The edits buffer is cleared only when it was used; otherwise a frame without a tick
        // would wipe edits that still wait.
        const bool cleared = sink.find([](const Command& f) { return f.kind == Cmd::fill && f.dst == "edits"; }) >= 0;
        EXPECT_EQ(cleared, !c.groups.empty());
        EXPECT_EQ(sink.dispatches("edits").size(), c.groups.size());
    }
}

TEST_F(SimulationRecording, FarBlockEditsOnlyWithJobsAndResidentBlocks) {
    in.edit_count = 1;
    for (bool jobs : {false, true}) {
        in.far_jobs = jobs;
        // Blocks are resident in both rounds, so the far pass depends on the jobs alone here.
        in.far_resident = true;
        const std::vector<Command> d = record().dispatches("edits");
        ASSERT_EQ(d.size(), jobs ? 2u : 1u);
        EXPECT_EQ(d[0].pc.pass_, 0);
        if (jobs) {
            EXPECT_EQ(d[1].pc.pass_, 1);
            // The second dispatch, pass 1, goes over the far blocks, with one layer of groups for
            // each of 256.
            EXPECT_EQ(d[1].groups.z, 256u);
        }
    }
}

TEST_F(SimulationRecording, ScrollCopiesTheLeavingColumnsThenRows) {
    // Three columns leave on the right and two rows at the top. The columns need a region for each
    // of the 576 rows, and the rows lie together and need one: 577 in all.
    const std::vector<VkBufferCopy> r = strip_regions(-3, 2);
    ASSERT_EQ(r.size(), 577u);
    for (uint64_t row = 0; row < 576; ++row) {
        // The last three cells of a row of 1024 start at column 1021, and a cell has 4 bytes.
        EXPECT_EQ(r[row].srcOffset, (row * 1024 + 1021) * 4);
        EXPECT_EQ(r[row].dstOffset, row * 12);
        EXPECT_EQ(r[row].size, 12u);
    }
    EXPECT_EQ(r[576].srcOffset, 0u);
    // The rows are packed right behind the columns: 576 * 12 = 6912. Their size is 2 * 1024 * 4 =
    // 8192.
    EXPECT_EQ(r[576].dstOffset, 6912u);
    EXPECT_EQ(r[576].size, 8192u);

    struct Case {
        int32_t sx, sy;
        std::size_t regions;
        uint64_t first_src, last_src;
    };
    // The sign picks the side: a shift of 5 takes columns from the left edge and 4 takes rows from
    // the top, while -4 takes the last four rows, from 576 - 4 = 572. A row is 4096 bytes.
    for (const Case& c :
         {Case{5, 0, 576, 0, 575 * 4096}, Case{0, -4, 1, 572 * 4096, 572 * 4096}, Case{0, 4, 1, 0, 0}}) {
        const std::vector<VkBufferCopy> s = strip_regions(c.sx, c.sy);
        ASSERT_EQ(s.size(), c.regions) << c.sx << "," << c.sy;
        EXPECT_EQ(s.front().srcOffset, c.first_src);
        EXPECT_EQ(s.back().srcOffset, c.last_src);
    }
    // Shifts this large are refused with an exception on either axis, instead of giving regions
    // too big for the strip.
    EXPECT_THROW(strip_regions(45, 0), std::invalid_argument);
    EXPECT_THROW(strip_regions(0, 26), std::invalid_argument);

    pc.shift_x = -3;
    pc.shift_y = 2;
    const RecordingSink sink = record();
    const long strip = sink.find([](const Command& c) { return c.kind == Cmd::copy && c.dst == "strip"; });
    ASSERT_GE(strip, 0);
    EXPECT_EQ(sink.cmds[strip].regions.size(), 577u);
    // The strip is read from the copy of the cells made before the scroll, since terrain
    // overwrites cells.
    EXPECT_EQ(sink.cmds[strip].src, "cellsPrev");
    EXPECT_TRUE(frame.strip.pending);
    EXPECT_EQ(frame.strip.shift_x, -3);
    // pc already has the new view of 300, so the old one is 300 - (-3) = 303.
    EXPECT_EQ(frame.strip.view_x, 303);  // the window the strip left
    const std::vector<Command> terrain = sink.dispatches("terrain");
    ASSERT_EQ(terrain.size(), 1u);
    // Mode 1 is the scroll, which keeps the cells that stay in view; a full regeneration uses 0.
    EXPECT_EQ(terrain[0].pc.shift_mode, 1);
}

TEST_F(SimulationRecording, RegenerationGeneratesWithoutAStripOnce) {
    frame.regenerate = true;
    // The shift is set on purpose: when the whole window is made anew, the scroll must not save a
    // strip of the old one.
    pc.shift_x = 4;
    RecordingSink first = record();
    // The recording clears the request itself, so the window is generated once and not in every
    // frame.
    EXPECT_FALSE(frame.regenerate);
    EXPECT_FALSE(frame.strip.pending);
    ASSERT_EQ(first.dispatches("terrain").size(), 1u);
    EXPECT_EQ(first.dispatches("terrain")[0].pc.shift_mode, 0);
    // The shift has to go too, or the second recording would dispatch terrain for the scroll.
    pc.shift_x = 0;
    EXPECT_TRUE(record().dispatches("terrain").empty());
}

TEST_F(SimulationRecording, TickZeroClearsTheEffectStateBeforeTheEffects) {
    for (int32_t tick : {0, 1}) {
        in.tick = tick;
        const RecordingSink sink = record();
        std::set<std::string> cleared;
        // Only commands ahead of the first effect kernel are searched, as a clear after it would
        // wipe what the effects had just written.
        const long fx = sink.find([](const Command& c) { return c.kind == Cmd::bind && c.kernel == "fx_hand"; });
        // Whole-buffer fills only: work63 also gets partial fills in later ticks, which must not
        // be taken for this clear.
        for (long i = 0; i < fx; ++i)
            if (sink.cmds[i].kind == Cmd::fill && sink.cmds[i].size == VK_WHOLE_SIZE) cleared.insert(sink.cmds[i].dst);
        for (const char* b : {"fxState", "work63", "LuaTasks", "fxCtl", "work39"})
            EXPECT_EQ(cleared.count(b), tick == 0 ? 1u : 0u) << b << " at tick " << tick;
    }
}

// A full tick with every subsystem present, kernels in recording order.
TEST_F(SimulationRecording, FullTickKernelOrder) {
    in.rigid_count = 2;
    in.gpu_rigid = true;
    in.gpu_lua = true;
    in.edit_count = 1;
    in.far_map = true;
    in.far_new_blocks = 2;
    pc.ent_count = 3;
    int sent = 0;
    // Called by the recording once it has put the GPU Lua work in; the count below shows that it
    // happens once in a frame.
    in.gpu_lua_sent = [&] { ++sent; };
    const RecordingSink sink = record();
    std::vector<std::string> order = sink.kernel_order();
    // Neighbours with the same name are merged, so the list does not depend on whether a kernel is
    // bound again between its own passes.
    order.erase(std::unique(order.begin(), order.end()), order.end());
    EXPECT_EQ(order, (std::vector<std::string>{
                         "terrain",      "explode_rays", "edits",        "paint",        "column_moves", "paint",
                         "intent",       "apply",        "paint",        "intent",       "apply",        "paint",
                         "intent",       "apply",        "paint",        "intent",       "apply",        "paint",
                         "column_moves", "ents_prev",    "gpu_lua",      "entities",
                         "displace",     "vines",        "rigid_events", "rigid_solve",  "rigid_commit", "rigid_solve",
                         "rigid_commit", "rigid_frame",  "rigid_burn",   "rigid_raster", "paint",        "react",
                         "burn",         "sprites",      "projectiles",  "fx_hand",      "proj_spawn",   "proj_step",    "fx_anims",
                         "particle_req", "fx_particles"}));
    EXPECT_EQ(sent, 1);
    const std::vector<Command> ents = sink.dispatches("entities");
    ASSERT_EQ(ents.size(), 2u) << "the move, then the creature attacks";
    EXPECT_EQ(ents[0].pc.pass_, 0);
    EXPECT_EQ(ents[1].pc.pass_, 1);
    EXPECT_EQ(ents[1].groups.x, 1u);
    const std::vector<Command> far = sink.dispatches("terrain");
    ASSERT_EQ(far.size(), 1u);
    // Mode 3 generates far blocks, with one layer of groups for each of the two new blocks.
    EXPECT_EQ(far[0].pc.shift_mode, 3);
    EXPECT_EQ(far[0].groups.z, 2u);
    // Like pass_, the mode is lent to the far dispatch and must be back at 0 for whatever uses pc
    // next.
    EXPECT_EQ(pc.shift_mode, 0);
    EXPECT_EQ(sink.dispatches("displace")[0].groups.x, 12u);
    EXPECT_EQ(sink.dispatches("proj_step")[0].pc.pass_, 2);
    // The passes do not run in numeric order: pass 2 sets up and counts, then pass 0 steps.
    EXPECT_EQ(sink.dispatches("proj_step")[1].pc.pass_, 0);
    // The step's groups are those its set-up pass counted.
    EXPECT_EQ(sink.dispatches("proj_step")[1].src, "work63");
    EXPECT_EQ(sink.dispatches("proj_step")[1].offset, kWork63StepGroupsOffset);
    for (const Command& c : sink.of(Cmd::copy))
        if (c.dst == "rigidBodies" || c.dst == "rigidHost") {
            // Each body takes 224 bytes and there are 16 more for the buffer: 464 for the two
            // bodies, the same size in both directions.
            EXPECT_EQ(c.size, 2u * 224 + 16);
        }
}

TEST_F(SimulationRecording, ReadBacksFollowTheSwitchesAndTicks) {
    struct Case {
        int32_t tick;
        bool lua_read, part_dump;
        uint64_t fproj;
        bool body;
    };
    // The projectile read-back is 3145728 bytes and grows to 3932160 with the particle dump.
    // Bodies are read back at tick 10 but not at 11.
    for (const Case& c : {Case{10, false, false, 3145728, true}, Case{11, true, true, 3932160, false}}) {
        in.tick = c.tick;
        // A size of 0 stands for a buffer that was not created, and the recording then leaves its
        // copy out.
        g.luaRead.size = c.lua_read ? 524288 : 0;
        in.part_dump = c.part_dump;
        const uint32_t slots[] = {3, 500};
        in.far_readback_slots = slots;
        const RecordingSink sink = record();
        std::map<std::string, Command> to;
        // Keyed by destination; with several copies into one buffer the last is kept.
        for (const Command& cp : sink.of(Cmd::copy)) to[cp.dst] = cp;
        EXPECT_EQ(to["entRead"].size, 10u * 464);
        EXPECT_EQ(to.count("luaRead"), c.lua_read ? 1u : 0u);
        EXPECT_EQ(to["fprojRead"].size, c.fproj);
        // The copy begins 16 bytes into its source buffer.
        EXPECT_EQ(to["fprojRead"].regions[0].srcOffset, 16u);
        EXPECT_EQ(to.count("bodyRead"), c.body ? 1u : 0u);
        ASSERT_EQ(to["farRead"].regions.size(), 2u);
        EXPECT_EQ(to["farRead"].regions[1].srcOffset, 500u * 16384);
        // A far block of 16384 bytes keeps its place in the read-back buffer, so slot 500 is at
        // the same offset on both sides and the reader needs no table.
        EXPECT_EQ(to["farRead"].regions[1].dstOffset, 500u * 16384);
        EXPECT_TRUE(frame.cells_read);
        // The view at the time of the copy is kept in frame, so the cells can be placed correctly
        // even if the view has moved when they are read.
        EXPECT_EQ(frame.readback_x, 300);
    }
    // With no entities the copy is left out altogether instead of being recorded with size 0,
    // while ctrl is still read back.
    in.entity_slots = 0;
    const RecordingSink none = record();
    EXPECT_EQ(none.find([](const Command& c) { return c.kind == Cmd::copy && c.dst == "entRead"; }), -1);
    EXPECT_GE(none.find([](const Command& c) { return c.kind == Cmd::copy && c.dst == "ctrlR"; }), 0);
}

TEST_F(SimulationRecording, OverlayRegionsGoInOneCopyAndTheQueueEmpties) {
    // Each region is a source offset, a destination offset and a size in the staging and overlay
    // buffers.
    frame.overlay_regions = {{0, 0, 64}, {4096, 4096, 128}};
    const std::vector<Command> copies = record().of(Cmd::copy);
    const auto it = std::find_if(copies.begin(), copies.end(), [](const Command& c) { return c.dst == "overlay"; });
    ASSERT_NE(it, copies.end());
    // Both regions are in a single command, which the fake sink would otherwise show as two
    // records.
    EXPECT_EQ(it->regions.size(), 2u);
    EXPECT_EQ(it->src, "overlayStage");
    // The recording takes the regions out, so the next frame does not copy them again.
    EXPECT_TRUE(frame.overlay_regions.empty());
}

}  // namespace
}  // namespace kr
