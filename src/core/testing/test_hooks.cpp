// The order of the test hooks, and the two tick passes that run them: the
// spawn hooks where the electricity step stands, the others after the
// deferred set-ups.
#include "core/testing/test_hooks.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "bodies/physics_state.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/startup/core_switches.h"
#include "core/startup/run_options.h"
#include "core/testing/single_test_hooks.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "gpu/ctrl_record.h"
#include "spells/frame/projectile_state.h"
#include "spells/frame/single_shot_rows.h"
#include "spells/projectile_system.h"

namespace kr {

namespace {

constexpr int kFireCountEvery = 20;
constexpr int kScriptRunsEvery = 300;

void mat_box_hook(const MatBoxSwitch& s, const MaterialTable& materials, const TestHookWorld& w) {
    // The clamp to 1 keeps the modulo from dividing by zero, so an interval of 0 or below prints
    // on every frame. With 30 the text appears on frames 0, 30, 60 and so on.
    if (w.frame % std::max(s.every, 1) == 0) std::fputs(mat_box_text(w.reads, materials, s, w.frame).c_str(), stdout);
}

void solid_count_hook(const SolidCountSwitch& s, const MaterialTable& materials, const TestHookWorld& w) {
    if (w.frame % std::max(s.period, 1) != 0) return;
    std::printf("frame %d: %ld solid / powder cells in the box%c", w.frame,
                count_solid_cells(w.reads, materials, s.box), '\n');
}

void fire_count_hook(const MaterialTable& materials, const TestHookWorld& w) {
    if (w.frame % kFireCountEvery != 0) return;
    const FireCounts c = count_fire_cells(w.reads, materials);
    std::printf("frame %d: %ld burning, %ld flame cells%c", w.frame, c.burning, c.flames, '\n');
}

void cell_hist_hook(const CellHistSwitch& s, const MaterialTable& materials, const TestHookWorld& w) {
    const CellHistCounts c = cell_hist_counts(w.reads, materials, s);
    // Frames where all three counts are zero print nothing, so a gap in the log means none of
    // these cells were found in the box or no read-back was there yet.
    if (c.fire || c.oil || c.burning)
        std::printf("frame %d: cellhist fire %ld oil %ld burning %ld%c", w.frame, c.fire, c.oil, c.burning, '\n');
}

// Gathers what the hooks may touch into one value, built afresh by each pass so that frame, player
// position and read-back belong to the current tick. Pointers are borrowed from the tick context.
// Members whose source is absent stay null or empty, and the two run functions test for that
// before calling a hook.
TestHookWorld hook_world(TickContext& tick) {
    TestHookWorld w;
    w.world = tick.entities.world.get();
    w.reads = tick.reads;
    w.materials = tick.materials;
    w.frame = tick.frame.clock.tick;
    w.spawn_x = tick.options.spawn_x;
    w.spawn_y = tick.options.spawn_y;
    w.player_x = tick.ctrl[kCtrlPlayerX];
    w.player_y = tick.ctrl[kCtrlPlayerY];
    ProjectileState* p = tick.projectiles;
    // The whole chain down to the spawn stage and the kinds has to exist before the shot function
    // is set, because the lambda below follows these pointers without checking them again.
    if (tick.options.automated() && p && p->system && p->system->spawn && p->kinds) {
        // The frame is copied into a local so the lambda can hold it by value. Capturing w by
        // reference instead would tie the stored function to a local object of this call.
        const int frame = w.frame;
        w.shoot_single = [p, frame](const std::string& file, float x, float y, float vx, float vy, int mode, int slot,
                                    int herd) {
            const int row = single_shot_row(*p, file);
            // A negative row means there is nothing to spawn for this file, and the shot is
            // dropped silently.
            if (row >= 0) p->system->queue_owned_spawn(frame, x, y, vx, vy, row, mode, slot, herd, false, 0);
        };
    }
    if (tick.options.automated() && tick.physics && tick.physics->table) {
        w.bodies = tick.physics->table.get();
        w.body_blast = tick.physics->body_blast;
    }
    return w;
}

}  // namespace

void run_spawn_test_hooks(const TestHookSwitches& sw, TestHookWorld& w) {
    // Neither spawn hook checks the world pointer itself, so this return is what protects both.
    if (!w.world) return;
    if (sw.test_spawn) test_spawn_hook(*sw.test_spawn, w);
    if (sw.test_shot) test_shot_hook(*sw.test_shot, w);
}

// Each guard tests just what its hook dereferences: the material table for the cell counts, the
// world for the entity hooks, and the shot function for the two shooting hooks, since calling an
// empty std::function throws. A hook that starts using another member of w needs that member added
// to its guard.
void run_test_hooks(const TestHookSwitches& sw, TestHookState& state, TestHookWorld& w, bool script_log) {
    const MaterialTable* m = w.materials;
    if (m && sw.mat_box) mat_box_hook(*sw.mat_box, *m, w);
    if (w.world && sw.list_file) list_file_hook(*sw.list_file, w);
    if (w.world && sw.test_hit) test_hit_hook(*sw.test_hit, w);
    if (w.world && w.bodies && sw.blast_spawn) blast_spawn_hook(*sw.blast_spawn, w);
    if (m && sw.solid_count) solid_count_hook(*sw.solid_count, *m, w);
    if (m && sw.fire_count) fire_count_hook(*m, w);
    if (m && sw.cell_hist) cell_hist_hook(*sw.cell_hist, *m, w);
    if (w.world && sw.fire_test) fire_test_hook(*sw.fire_test, w);
    if (w.shoot_single && sw.bounce_fx) bounce_fx_hook(*sw.bounce_fx, state, w);
    if (w.shoot_single && sw.bomb_at) bomb_at_hook(*sw.bomb_at, w);
    if (script_log && w.world && w.frame % kScriptRunsEvery == 0)
        std::printf("frame %d: %" PRId64 " periodic script runs, %zu entities%c", w.frame,
                    w.world->periodic_script_runs, w.world->entities.size(), '\n');
}

// Runs before the other hooks of the tick, so an entity spawned and tagged here can already be
// found by the hit and blast hooks.
void test_spawn_hooks_pass(TickContext& tick) {
    TestHookWorld w = hook_world(tick);
    run_spawn_test_hooks(core_switches().test_hooks, w);
}

void test_hooks_pass(TickContext& tick) {
    // The world value is rebuilt on each call, while the state passed along lives in the frame
    // state, which is how the bounce test point survives from one tick to the next.
    TestHookWorld w = hook_world(tick);
    run_test_hooks(core_switches().test_hooks, tick.frame.test_hooks, w, entity_switches().script_log);
}

}  // namespace kr
