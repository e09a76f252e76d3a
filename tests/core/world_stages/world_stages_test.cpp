// The frame loop's stages on the states they take alone, without a window
// or a GPU context: the camera, the world store, the far blocks and the frame
// reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "../../scratch_folder.h"
#include "core/diagnostics/run_profile.h"
#include "core/loop/frame_state.h"
#include "core/loop/material_state.h"
#include "core/loop/view_state.h"
#include "core/loop/window_input.h"
#include "core/loop/world_state.h"
#include "core/recording/far_blocks_stage.h"
#include "core/stages/camera_stage.h"
#include "core/stages/frame_reads.h"
#include "core/stages/world_streaming.h"
#include "core/startup/run_options.h"
#include "data/material_table.h"
#include "gpu/far_map.h"
#include "gpu/read_backs.h"

namespace kr {
namespace {

// Checks that far_recording_inputs turns the state left by far_blocks_step into the flags, counts
// and uploads of SimulationInputs. The call is made once before a step and once after it, on the
// same objects, so the difference comes from the step alone.
TEST(FarBlocksStage, RecordingInputsFollowTheStep) {
    std::vector<uint32_t> map(kFarMapWords, 0);
    FarBlocks far;
    far.map = map.data();
    WorldStore store;
    std::vector<FarCellsUpload> uploads;
    SimulationInputs sim;

    // Before the first step the map has no origin: nothing to place or generate.
    far_recording_inputs(far, uploads, sim);
    // The zeroed map and the untouched FarBlocks must give no work at all, so a frame recorded
    // before the first step neither binds the map nor generates blocks.
    EXPECT_FALSE(sim.far_map);
    EXPECT_EQ(sim.far_new_blocks, 0u);

    // A projectile resting 200 cells above the window wants the blocks
    // around it; one of them has stored cells.
    std::vector<uint8_t> projectile(kProjectileRecordBytes, 0);
    const float a[4] = {520.f, -200.f, 0.f, 0.f};
    const uint32_t serial = 7;
    // A record is raw bytes here: the position floats start at byte 0 and the serial sits at byte
    // 60. memcpy writes them without relying on the alignment or type of the byte buffer.
    std::memcpy(projectile.data(), a, sizeof a);
    std::memcpy(projectile.data() + 60, &serial, 4);
    // The chunk must be in the store before the step runs, as the step decides whether a wanted
    // block is uploaded from stored cells or generated anew.
    store.chunks[chunk_key(8, -4)] = std::vector<int32_t>(kChunkCellCount, 0x21);
    far_blocks_step(far, store, 0, 0, 10, projectile.data(), 1);
    far_recording_inputs(far, uploads, sim);

    EXPECT_TRUE(sim.far_map);
    EXPECT_TRUE(sim.far_jobs);
    EXPECT_TRUE(sim.far_resident);
    // The count of new blocks is the one the step left in the map's own word, so the recorded work
    // and the map agree on it.
    EXPECT_EQ(sim.far_new_blocks, map[kFarMapNewCount]);
    EXPECT_GE(sim.far_new_blocks, 4u);
    ASSERT_EQ(sim.far_stored.size(), 1u);
    EXPECT_EQ(sim.far_stored[0].cells.size(), kFarBlockBytes);
    // Equal addresses show that the upload borrows the store's cells instead of copying them. The
    // chunk must therefore stay in the store, unresized, until the upload has been used.
    EXPECT_EQ(reinterpret_cast<const int32_t*>(sim.far_stored[0].cells.data()), store.chunks[chunk_key(8, -4)].data());
    EXPECT_EQ(sim.far_stored[0].slot, far.stored[0].slot);
    EXPECT_TRUE(sim.far_readback_slots.empty());
}

// Runs the stage twice with the same sources, a player 200 cells to the right of the camera's
// start. Only tick_due changes between the calls, so it alone accounts for the move.
TEST(CameraStage, FollowsThePlayerOnlyOnADueTick) {
    ViewState view;
    view.out_w = 1280;
    view.out_h = 720;
    view.scale = 1280 / 427.0;
    // start_camera sets the view origin through its last two arguments, so the start values have
    // to be read after this call.
    start_camera(view.camera, 1000, 500, view.view_x, view.view_y);
    const int start_x = view.view_x, start_y = view.view_y;
    FrameState frame;
    frame.sim.regenerate = false;
    WindowInput in;
    CameraSources src;
    src.castprobe = true;
    src.automated = true;
    src.player_present = true;
    src.player_x = 1200;
    src.player_y = 500;

    run_camera_stage(view, frame, in, src);
    EXPECT_EQ(view.view_x, start_x) << "no tick due: the view stays";
    EXPECT_EQ(view.camera_move.shift_x, 0);

    frame.clock.tick_due = true;
    run_camera_stage(view, frame, in, src);
    EXPECT_GT(view.view_x, start_x);
    // The player is 200 cells away, but one tick may move the view by at most kCameraMaxShift
    // cells on each axis.
    EXPECT_LE(view.view_x - start_x, kCameraMaxShift);
    // The reported shift must equal the change of the view origin exactly. Code that scrolls by
    // camera_move would otherwise drift away from the view.
    EXPECT_EQ(view.camera_move.shift_x, view.view_x - start_x);
    EXPECT_LE(std::abs(view.view_y - start_y), kCameraMaxShift);
    EXPECT_EQ(view.camera.render_dx, 0.0) << "automated runs draw no sub-cell offset";
}

// The mouse position is in pixels and the view origin in cells, so the target is origin plus mouse
// divided by scale: 100 + 20 / 2 = 110 and 50 + 10 / 2 = 55.
TEST(CameraStage, TeleportKeyHandsTheMouseCellBack) {
    ViewState view;
    view.view_x = 100;
    view.view_y = 50;
    view.scale = 2;
    view.camera.free_camera = true;
    FrameClock clock;
    RunOptions options;
    options.castprobe = true;
    WindowInput in;
    in.teleport_request = true;
    in.mouse_moved = true;
    in.mouse_x = 20;
    in.mouse_y = 10;
    ScreenMessages messages;
    testing::internal::CaptureStdout();
    const std::optional<TeleportRequest> t = run_free_camera_controls(view, clock, in, options, true, messages);
    const std::string out = testing::internal::GetCapturedStdout();
    // An assertion that ends the test is needed here, because the next lines dereference the
    // optional.
    ASSERT_TRUE(t);
    EXPECT_EQ(t->x, 110.0);
    EXPECT_EQ(t->y, 55.0);
    EXPECT_EQ(out, "teleported to 110, 55\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "teleported to 110, 55") << "the teleport line goes on the screen too";
    EXPECT_FALSE(in.teleport_request) << "the request is consumed";
    // The first call cleared the request, so the same input yields no second teleport; a request
    // that stayed set would repeat each frame.
    EXPECT_FALSE(run_free_camera_controls(view, clock, in, options, false, messages));
}

// A pending strip is settled by the stage in both modes, and only the writing of chunks depends on
// no_store. If the pending mark survived with storing off, the same strip would come up again on
// the next call.
TEST(WorldStoreStage, TheLeavingStripIsStoredUnlessSwitchedOff) {
    RunOptions options;
    options.castprobe = true;
    ViewState view;
    // The buffer holds a strip 16 cells wide over the full grid height, which has to match the
    // width of 16 given in sim.strip below.
    std::vector<int32_t> strip(16 * kGridH, 0x21);
    for (const bool no_store : {false, true}) {
        // A fresh world for each pass keeps the chunks stored in the first pass from showing up in
        // the second, which expects an empty store.
        WorldState world;
        SimulationFrame sim;
        sim.strip = {true, 0, 0, 16, 0};
        run_world_store_stage(world, sim, view, strip.data(), options, no_store);
        EXPECT_FALSE(sim.strip.pending);
        EXPECT_EQ(world.store.chunks.empty(), no_store) << "no_store " << no_store;
    }
}

// The projectile data is present from the start, but the stage may use it only once cells_read is
// set. The first call must thus ignore a record that the second call acts on.
TEST(FarBlocksStage, ProjectilesCountOnceTheyWereReadBack) {
    WorldState world;
    std::vector<uint32_t> map(kFarMapWords, 0);
    world.far.map = map.data();
    // The buffer spans the whole table, since the stage gets no projectile count and only the
    // first record is filled in.
    std::vector<uint8_t> projectiles(kProjectileTableBytes, 0);
    const float a[4] = {520.f, -200.f, 0.f, 0.f};
    const uint32_t serial = 7;
    std::memcpy(projectiles.data(), a, sizeof a);
    std::memcpy(projectiles.data() + 60, &serial, 4);
    ReadBacks reads;
    reads.projectiles = projectiles.data();

    SimulationInputs sim;
    run_far_blocks_stage(world, 0, 0, 10, reads, sim);
    EXPECT_FALSE(sim.far_jobs) << "before the first read-back the slots hold nothing";
    EXPECT_EQ(sim.far_new_blocks, 0u);

    reads.cells_read = true;
    run_far_blocks_stage(world, 0, 0, 11, reads, sim);
    EXPECT_GE(sim.far_new_blocks, 4u);
    EXPECT_TRUE(sim.far_jobs);
}

// Holds the state that finish_frame_reads works on, so a test sets only the picture flags it is
// about and then calls finish. The counter tells how often the picture was asked for, and the
// scratch folder receives the files.
struct FrameReads : testing::Test {
    test::ScratchFolder scratch{"kr_frame_reads"};
    // Members are initialised in the order of declaration, so this one has to stay below scratch,
    // whose path it copies.
    std::filesystem::path dir = scratch.path();
    RunOptions options;
    MaterialState materials;
    ReadBacks reads;
    RunProfile profile;
    FrameState frame;
    ViewState view;
    int pictures_read = 0;

    FrameReads() {
        options.frames = 60;
        options.shot = (dir / "end.png").string();
        materials.table = std::make_unique<MaterialTable>();
        view.out_w = 4;
        view.out_h = 2;
        // The tick equals options.frames. Ticks count from 0, so a run that ends at tick 60 has
        // run 61 frames, which is the number the last test looks for.
        frame.clock.tick = 60;
        frame.loop_start = std::chrono::steady_clock::now();
    }

    // Returns whether the run ends with this frame and hands back what was printed through out.
    bool finish(std::string& out) {
        const FrameReadSources src{options, materials, reads, profile, nullptr};
        testing::internal::CaptureStdout();
        try {
            // The callback stands in for the picture read-back: 4 x 2 pixels of 3 bytes each,
            // matching out_w and out_h above.
            const bool last = finish_frame_reads(frame, view, src, [this] {
                ++pictures_read;
                return std::vector<uint8_t>(4 * 2 * 3, 0x80);
            });
            out = testing::internal::GetCapturedStdout();
            return last;
        } catch (...) {
            // The capture has to end on this path too. GoogleTest allows one stdout capture at a
            // time, so a later CaptureStdout would otherwise abort the test program.
            out = testing::internal::GetCapturedStdout();
            throw;
        }
    }
};

// Reading the picture back is skipped unless a flag asks for it. A sequence picture takes its name
// from the shot path plus the tick, so end.png at tick 60 becomes end_60.png.
TEST_F(FrameReads, OnlyPictureFramesReadThePicture) {
    std::string out;
    EXPECT_FALSE(finish(out));
    EXPECT_EQ(pictures_read, 0);
    EXPECT_EQ(out, "");

    frame.render.picture.sequence_shot = true;
    EXPECT_FALSE(finish(out)) << "a sequence picture does not end the run";
    EXPECT_EQ(pictures_read, 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "end_60.png"));
}

// The last frame returns true, writes the picture under the plain shot name without a tick, and
// prints the closing lines.
TEST_F(FrameReads, TheLastFrameWritesTheShotAndTheEndLines) {
    frame.render.picture.last_frame = true;
    std::string out;
    EXPECT_TRUE(finish(out));
    EXPECT_TRUE(std::filesystem::exists(dir / "end.png"));
    EXPECT_NE(out.find("ran 61 frames at simulation speed x1"), std::string::npos) << out;
    EXPECT_NE(out.find("end of run: frame 60 view 0 0 tod 0.000000 cells 14650fb0739d0383"), std::string::npos)
        << "cells that were never read back hash to the basis: " << out;
    EXPECT_NE(out.find("wrote " + options.shot + "\n"), std::string::npos) << out;

    // The folder does not exist and is not created, so writing fails. The failure must reach the
    // caller as an exception instead of being lost behind a normal end of run.
    options.shot = (dir / "missing" / "end.png").string();
    EXPECT_THROW(finish(out), std::runtime_error);
}

}  // namespace
}  // namespace kr
