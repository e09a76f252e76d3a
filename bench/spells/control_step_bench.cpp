// One frame of the player's control over plain buffers: the player in open
// air walking and aiming with the button down, and the player stuck in sand
// digging out, with the cell-edit list emptied each frame as the frame loop does.
#include <benchmark/benchmark.h>

#include <set>

#include "behaviours/player_control/control_rig.h"
#include "platform/virtual_keys.h"

namespace {

using kr::test::kPlayerX;
using kr::test::kPlayerY;

void run_frames(benchmark::State& st, bool stuck) {
    kr::test::ControlRig rig;
    if (stuck) rig.fill("sand", kPlayerX - 20, kPlayerY - 20, kPlayerX + 20, kPlayerY + 20);
    rig.view.scale = 2.5;
    rig.window.mouse_moved = true;
    rig.window.mouse_x = 1200;
    rig.window.mouse_y = 700;
    rig.window.left_held = true;
    // Left, right and jump in turn: every key is pressed anew every third frame.
    const std::set<int> cycle[] = {{kr::vk::Left}, {kr::vk::Right}, {kr::vk::Up}};
    int frame = 0;
    for (auto _ : st) {
        ++frame;
        rig.keys = cycle[frame % 3];
        rig.run(frame);
        rig.edits.clear();
        benchmark::DoNotOptimize(rig.ctrl.data());
    }
    st.counters["stuck_frames"] = rig.state.unstick.stuck_frames;
}

void BM_ControlFrameOpenAir(benchmark::State& st) { run_frames(st, false); }
void BM_ControlFrameStuck(benchmark::State& st) { run_frames(st, true); }

}  // namespace

BENCHMARK(BM_ControlFrameOpenAir)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ControlFrameStuck)->Unit(benchmark::kMicrosecond);
