#include "core/recording/simulation_recording.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "gpu/buffer_table.h"
#include "gpu/ctrl_record.h"
#include "gpu/far_map.h"
#include "gpu/frame_uploads.h"
#include "gpu/fx_gates.h"
#include "gpu/gpu_context.h"
#include "gpu/projectile_table.h"
#include "gpu/recording.h"
#include "gpu/tile_activity.h"
#include "gpu/work63_layout.h"

namespace kr {

namespace {

constexpr uint64_t kCellBytes = kCellsPerWindow * 4;  // one word per window cell
constexpr uint64_t kStripBytes = 102400;
constexpr uint64_t kLuaTaskBytes = 524288;
constexpr uint32_t kEditGroupsMax = 256;
constexpr std::array<int32_t, 2> kRigidBurnPasses{0, 1};

uint64_t rigid_bytes(uint32_t n) { return uint64_t(n) * kRigidRecordBytes + kRigidCountBlockBytes; }

struct Fill {
    const GpuBuffer* dst;
    uint64_t size;
    uint32_t value = 0;
    uint64_t offset = 0;
};

// Fills between compute passes: wait for the kernels, fill, let the kernels see it.
void fill_between_passes(CommandSink& sink, std::initializer_list<Fill> fills) {
    sink.barrier(BarrierKind::before_transfer);
    for (const Fill& f : fills) sink.fill(*f.dst, f.offset, f.size, f.value);
    sink.barrier(BarrierKind::after_transfer);
}

void record_far_blocks(CommandSink& sink, PassRecorder& rec, GpuContext& g, PC& pc, const SimulationInputs& in) {
    if (!in.far_map || (in.far_new_blocks == 0 && in.far_stored.empty())) return;
    for (const FarCellsUpload& up : in.far_stored)
        sink.update(g.farCells, uint64_t(up.slot) * kFarBlockBytes, up.cells);
    sink.barrier(BarrierKind::after_transfer);
    if (in.far_new_blocks == 0) return;
    const int32_t base = pc.shift_mode;
    pc.shift_mode = 3;
    rec.bind(KernelId::terrain);
    rec.push(pc);
    sink.dispatch(8, 8, in.far_new_blocks);
    pc.shift_mode = base;
    rec.push(pc);
    sink.barrier(BarrierKind::pass);
}

void record_scroll(CommandSink& sink, GpuContext& g, const PC& pc, SimulationFrame& frame) {
    sink.barrier(BarrierKind::before_readback);
    sink.copy(g.cells, 0, g.cellsPrev, 0, kCellBytes);
    sink.copy(g.cellsExt, 0, g.cellsExtPrev, 0, 2 * kCellBytes);
    sink.copy(g.cellLayerB, 0, g.cellLayerBPrev, 0, kCellBytes);
    sink.copy(g.cellLayerA, 0, g.cellLayerAPrev, 0, kCellBytes);
    sink.barrier(BarrierKind::copy_then_read);
    const std::vector<VkBufferCopy> regions = strip_regions(pc.shift_x, pc.shift_y);
    sink.copy(g.cellsPrev, g.strip, regions);
    // The store places the strip relative to the window it left.
    frame.strip = {true, pc.view_x - pc.shift_x, pc.view_y - pc.shift_y, pc.shift_x, pc.shift_y};
    sink.barrier(BarrierKind::after_transfer);
}

void record_edits(CommandSink& sink, PassRecorder& rec, GpuContext& g, PC& pc, const SimulationInputs& in) {
    rec.bind(KernelId::explode_rays);
    rec.push(pc);
    sink.dispatch(std::min(in.edit_count, kEditGroupsMax));
    sink.barrier(BarrierKind::compute_rw);
    rec.bind(KernelId::edits);
    rec.push(pc);
    sink.dispatch(kTilesX, kTilesY);  // a group a tile
    if (in.far_jobs && in.far_resident) {
        const int32_t base = pc.pass_;
        pc.pass_ = 1;
        rec.push(pc);
        sink.dispatch(16, 16, 256);
        pc.pass_ = base;
        rec.push(pc);
    }
    fill_between_passes(sink, {{&g.edits, 4}});
}

// Whether an upload into `dst` is queued.
bool buffer_uploaded(const GpuBuffer& dst, const SimulationInputs& in) {
    if (!in.uploads || !in.uploads->pending) return false;
    for (const PendingUpload& p : *in.uploads->pending)
        if (p.dst == &dst) return true;
    return false;
}

// Whether a cell upload is queued: such cells change outside the kernels.
bool cells_uploaded(const GpuContext& g, const SimulationInputs& in) {
    return buffer_uploaded(g.cells, in) || buffer_uploaded(g.cellsExt, in) || buffer_uploaded(g.cellLayerA, in) ||
           buffer_uploaded(g.bodyCells, in);
}

// Each speed step's eight movement passes, each over the tile list built
// for it: the vertical pairs two passes a dispatch (column_moves, passes 0
// and 1, 6 and 7), the others by intent and apply, one pass each.
void record_movement(CommandSink& sink, PassRecorder& rec, GpuContext& g, PC& pc, const SimulationInputs& in,
                     SimulationFrame& frame) {
    const int32_t base_pass = pc.pass_;
    const int32_t iterations = in.speed * 8;
    const int64_t first_frame = int64_t(in.tick) * in.speed;
    // The tile stamps hold for consecutive frames only.
    bool wake = frame.wake_tiles || frame.next_movement_frame != first_frame;
    int32_t place = 0;  // of the list among its speed step's
    for (int32_t i = 0; i < iterations;) {
        const int32_t pass = i % 8;
        const bool columns = !in.reference_movement && (pass == 0 || pass == 6);
        pc.frame = i / 8 + in.tick * in.speed;
        if (pass == 0) place = 0;
        if (i > 0 && pass == 0 && pc.brush_mat >= 0) {
            pc.pass_ = pass;
            rec.pass(KernelId::paint, pc, kWindowGroups);
        }
        // Zero stamps wake every tile; intent writes every word apply reads.
        const bool woken = wake || in.all_tiles_awake;
        if (woken) fill_between_passes(sink, {{&g.work63, kWork63TileStampsBytes, 0, kWork63TileStampsOffset}});
        wake = false;
        // The tile list, then the passes over it. A step's first list and one
        // after woken tiles are always built; the others while the list before
        // them held a tile.
        pc.pass_ = list_builder_pass(columns ? kListTwoPass : kListOnePass, place);
        const bool direct = place == 0 || woken || place > int32_t(kListGatedPlaces);
        rec.pass_gated(KernelId::paint, pc, {1}, direct, g.work63, direct ? 0 : list_gate_offset(uint32_t(place)));
        ++place;
        pc.pass_ = pass;
        if (columns) {
            rec.bind(KernelId::column_moves);
            rec.dispatch_indirect(pc, g.work63, kWork63TileArgsOffset);
            i += 2;
            continue;
        }
        rec.bind(KernelId::intent);
        rec.dispatch_indirect(pc, g.work63, kWork63TileArgsOffset);
        rec.bind(KernelId::apply);
        rec.dispatch_indirect(pc, g.work63, kWork63TileArgsOffset);
        ++i;
    }
    frame.next_movement_frame = first_frame + in.speed;
    frame.wake_tiles = false;
    pc.pass_ = base_pass;
    pc.frame = in.tick;
}

void record_rigid_bodies(CommandSink& sink, PassRecorder& rec, GpuContext& g, const PC& pc,
                         const SimulationInputs& in) {
    const uint32_t n = in.rigid_count;
    if (in.gpu_rigid) {
        rec.pass(KernelId::rigid_events, pc, record_groups(n));
        for (int k = 0; k < 2; ++k) {
            rec.pass(KernelId::rigid_solve, pc, {n});
            rec.pass(KernelId::rigid_commit, pc, record_groups(n));
        }
    }
    rec.pass(KernelId::rigid_frame, pc, record_groups(n));
    // Pixels age and count what is due, then the due ones are reported in order.
    PC burn = pc;
    rec.phases(KernelId::rigid_burn, burn, kRigidBurnPasses, {n});
    sink.barrier(BarrierKind::before_readback);
    sink.copy(g.rigidBodies, 0, g.rigidHost, 0, rigid_bytes(n));
    sink.barrier(BarrierKind::readback_done);
}

// Each speed step's react phases and burn over the step's react list. `wake`
// lists every tile: cells changed since the movement passes by work the tile
// stamps do not follow. After the tick's movement passes the list is built
// over its gate, unless kernels that change cells ran since the movement
// lists, which did not see their stamps.
void record_reactions(CommandSink& sink, PassRecorder& rec, GpuContext& g, PC& pc, const SimulationInputs& in,
                      bool wake, bool after_movement) {
    const bool direct_list =
        !after_movement || wake || in.all_tiles_awake || in.entity_slots > 0 || in.rigid_count > 0 || in.gpu_lua;
    for (int32_t s = 0; s < in.speed; ++s) {
        pc.frame = in.tick * in.speed + s;
        // Each step starts without reaction blobs.
        fill_between_passes(sink, {{&g.work63, kWork63BlobHeaderWords * 4, 0, uint64_t(kWork63BlobsWord) * 4}});
        if (wake || in.all_tiles_awake)
            fill_between_passes(sink, {{&g.work63, kWork63TileStampsBytes, 0, kWork63TileStampsOffset}});
        pc.pass_ = kListReact;
        rec.pass_gated(KernelId::paint, pc, {1}, direct_list, g.work63, kReactListGateOffset);
        if (in.react_reference)
            rec.bind(*in.react_reference);
        else
            rec.bind(KernelId::react);
        for (int32_t phase : kReactPhases) {
            pc.pass_ = phase;
            rec.dispatch_indirect(pc, g.work63, kWork63TileArgsOffset);
        }
        pc.pass_ = 0;
        rec.bind(KernelId::burn);
        rec.dispatch_indirect(pc, g.work63, kWork63BurnArgsOffset);
    }
    pc.frame = in.tick;
}

// The projectile and effect kernels. Those with gates (gpu/fx_gates.h) run
// over them, unless the frame's requests or uploads give them work: `woken`
// when effect state was written behind the kernels.
void record_effects(CommandSink& sink, PassRecorder& rec, GpuContext& g, PC& pc, const SimulationInputs& in,
                    bool woken) {
    // The hand pool draws at the player's and the NPCs' slots: none without entities.
    if (in.entity_slots > 0) rec.pass(KernelId::fx_hand, pc, {1});
    sink.pass_stamp(PassStamp::projectile_spawn);
    if (in.tick_due) {
        // The next tick's gates start closed.
        fill_between_passes(sink, {{&g.fxCtl, 4},
                                   {&g.work63, kFxGateSetBytes, 0, fx_gate_offset(FxGate::spawn, pc.frame + 1)}});
        rec.pass_gated(KernelId::proj_spawn, pc, {1}, woken || in.spawn_requests > 0, g.work63,
                       fx_gate_offset(FxGate::spawn, pc.frame));
    }
    sink.pass_stamp(PassStamp::projectile_step);
    // The step dispatches only the groups its set-up pass found live slots
    // for (at most 512 of 64); paused frames reuse the last tick's counts.
    // Its records pass writes what the step did in slot order.
    rec.bind(KernelId::proj_step);
    if (in.tick_due) {
        pc.pass_ = 2;
        rec.dispatch_gated(pc, {1}, woken, g.work63, fx_gate_offset(FxGate::gather, pc.frame));
        pc.pass_ = 0;
        rec.push(pc);
    }
    rec.dispatch_indirect(pc, g.work63, kWork63StepGroupsOffset);
    if (in.tick_due) {
        pc.pass_ = 3;
        rec.dispatch_indirect(pc, g.work63, kFxGateRecordsOffset);
        pc.pass_ = 0;
    }
    record_fx_kernels(sink, rec, g, pc, {woken, in.particle_requests > 0});
}

void record_readbacks(CommandSink& sink, GpuContext& g, const PC& pc, const SimulationInputs& in,
                      SimulationFrame& frame) {
    sink.barrier(BarrierKind::before_readback);
    sink.copy(g.ents, 0, g.entRead, 0, uint64_t(in.entity_slots) * kEntRecordBytes);
    if (g.luaRead.size != 0) sink.copy(g.LuaTasks, 0, g.luaRead, 0, kLuaTaskBytes);
    sink.copy(g.fxState, kProjectileTableOffset, g.fprojRead, 0,
              in.part_dump ? kProjectileReadWithEventsBytes : kProjectileTableBytes);
    sink.copy(g.cellLayerB, 0, g.cellsRead, kCellBytes, kCellBytes);
    sink.copy(g.cells, 0, g.cellsRead, 0, kCellBytes);
    frame.cells_read = true;
    frame.readback_x = pc.view_x;
    frame.readback_y = pc.view_y;
    if (in.tick % 5 == 0) {
        sink.copy(g.bodyCells, 0, g.bodyRead, 0, kCellBytes);
        frame.body_view_x = pc.view_x;
        frame.body_view_y = pc.view_y;
    }
    if (!in.far_readback_slots.empty()) {
        std::vector<VkBufferCopy> regions;
        regions.reserve(in.far_readback_slots.size());
        for (uint32_t slot : in.far_readback_slots)
            regions.push_back({slot * kFarBlockBytes, slot * kFarBlockBytes, kFarBlockBytes});
        sink.copy(g.farCells, g.farRead, regions);
    }
}

}  // namespace

void record_cell_movement(CommandSink& sink, GpuContext& g, PC& pc, const SimulationInputs& in,
                          SimulationFrame& frame) {
    PassRecorder rec(sink);
    record_movement(sink, rec, g, pc, in, frame);
}

void record_cell_reactions(CommandSink& sink, GpuContext& g, PC& pc, const SimulationInputs& in) {
    PassRecorder rec(sink);
    record_reactions(sink, rec, g, pc, in, false, false);
}

void record_entity_moves(PassRecorder& rec, const PC& pc, uint32_t entity_slots) {
    PC p = pc;
    p.pass_ = kEntityPasses[0];
    rec.pass(KernelId::entities, p, record_groups(entity_slots));
    p.pass_ = kEntityPasses[1];
    rec.pass(KernelId::entities, p, {1});
}

void record_fx_kernels(CommandSink& sink, PassRecorder& rec, GpuContext& g, const PC& pc, FxKernelRuns runs) {
    sink.pass_stamp(PassStamp::explosion_anims);
    rec.pass_gated(KernelId::fx_anims, pc, {kFxAnimGroups}, runs.woken, g.work63,
                   fx_gate_offset(FxGate::anims, pc.frame));
    sink.pass_stamp(PassStamp::particle_requests);
    rec.pass_gated(KernelId::particle_req, pc, {1}, runs.woken || runs.particle_requests, g.work63,
                   fx_gate_offset(FxGate::settle, pc.frame));
    sink.pass_stamp(PassStamp::particles);
    rec.pass_gated(KernelId::fx_particles, pc, {kFxParticleGroups}, runs.woken, g.work63,
                   fx_gate_offset(FxGate::particles, pc.frame));
}

std::vector<VkBufferCopy> strip_regions(int32_t shift_x, int32_t shift_y) {
    const uint64_t sx = uint64_t(std::abs(int64_t(shift_x)));
    const uint64_t sy = uint64_t(std::abs(int64_t(shift_y)));
    const uint64_t row_bytes = uint64_t(kGridW) * 4;
    // The strip holds the leaving columns of every row, then the leaving rows.
    if (sx > uint64_t(kGridW) || sy > uint64_t(kGridH) || sx * kGridH * 4 + sy * row_bytes > kStripBytes)
        throw std::invalid_argument("scroll of (" + std::to_string(shift_x) + ", " + std::to_string(shift_y) +
                                    ") cells does not fit the strip");
    std::vector<VkBufferCopy> regions;
    if (sx != 0) {
        const uint64_t x0 = shift_x < 1 ? kGridW - sx : 0;
        regions.reserve(kGridH + 1);
        for (uint64_t r = 0; r < uint64_t(kGridH); ++r) regions.push_back({(r * kGridW + x0) * 4, sx * r * 4, sx * 4});
    }
    if (sy != 0) {
        const uint64_t y0 = shift_y < 1 ? kGridH - sy : 0;
        regions.push_back({y0 * row_bytes, sx * kGridH * 4, sy * row_bytes});
    }
    return regions;
}

void record_simulation(CommandSink& sink, GpuContext& g, PC& pc, const SimulationInputs& in, SimulationFrame& frame) {
    // Cells changed by work the tile stamps do not follow wake every tile;
    // effect state written by the host wakes every effect kernel.
    if (cells_uploaded(g, in)) frame.wake_tiles = true;
    if (buffer_uploaded(g.fxState, in) || buffer_uploaded(g.fxCtl, in)) frame.wake_fx = true;
    if (buffer_uploaded(g.bodyCells, in)) frame.bodies_rasterised = true;
    if (in.uploads) flush_oversized_frame_uploads(*in.uploads);
    sink.begin();
    if (in.uploads && !in.uploads->pending->empty()) record_frame_uploads(*in.uploads, sink);
    sink.reset_frame_stamps();
    sink.pass_stamp(PassStamp::cell_movement);
    sink.frame_stamp(0);

    // Every kernel binds its own set of the simulation role with its pipeline.
    PassRecorder rec(sink);
    const bool scroll = pc.shift_x != 0 || pc.shift_y != 0;
    pc.shift_mode = scroll && !frame.regenerate ? 1 : 0;
    if (scroll || frame.regenerate) frame.wake_tiles = true;
    record_far_blocks(sink, rec, g, pc, in);
    if (scroll && !frame.regenerate) record_scroll(sink, g, pc, frame);
    if (frame.regenerate || scroll) {
        rec.pass(KernelId::terrain, pc, kWindowGroups);
        frame.regenerate = false;
    }
    if (pc.brush_mat >= 0) rec.pass(KernelId::paint, pc, kWindowGroups);
    if (in.tick_due && in.rigid_count > 0) {
        sink.copy(g.rigidHost, 0, g.rigidBodies, 0, rigid_bytes(in.rigid_count));
        sink.barrier(BarrierKind::after_transfer);
    }
    if (in.tick == 0) {
        for (const GpuBuffer* b : {&g.fxState, &g.work63, &g.LuaTasks, &g.fxCtl, &g.bodyCells, &g.work39})
            sink.fill(*b, 0, VK_WHOLE_SIZE, 0);
        sink.barrier(BarrierKind::after_transfer);
        if (in.largest_blob_radius >= kBlobTileReach)
            fill_between_passes(sink, {{&g.work63, 4, 1, kWork63WideBlobsOffset}});
    }
    if (in.edit_count > 0 && in.tick_due) record_edits(sink, rec, g, pc, in);
    if (in.tick_due) record_movement(sink, rec, g, pc, in, frame);
    sink.pass_stamp(PassStamp::entities);

    // Cells changed after the movement passes by work the stamps do not follow.
    bool wake_reactions = false;
    const bool ents = in.tick_due && in.entity_slots > 0;
    if (ents) rec.pass(KernelId::ents_prev, pc, record_groups(in.entity_slots));
    if (in.tick_due && in.gpu_lua) {
        frame.wake_tiles = true;  // GPU Lua may change cells
        wake_reactions = true;
        sink.bind_gpu_lua();
        rec.dispatch(pc, {512});
        if (in.gpu_lua_sent) in.gpu_lua_sent();
    }
    if (ents) record_entity_moves(rec, pc, in.entity_slots);
    sink.pass_stamp(PassStamp::displace);
    if (in.tick_due && (in.entity_slots > 0 || in.rigid_count > 0) && !in.no_displace) {
        rec.pass(KernelId::displace, pc, {in.rigid_count + in.entity_slots});
    }
    if (ents) rec.pass(KernelId::vines, pc, record_groups(in.entity_slots));
    sink.pass_stamp(PassStamp::rigid_bodies);
    if (in.tick_due && in.rigid_count > 0) record_rigid_bodies(sink, rec, g, pc, in);
    if (in.tick_due) {
        // The raster stamps the tiles of its cells. bodyCells holds nothing
        // to clear unless bodies were rasterised or bodyCells uploaded since
        // the last clear.
        if (in.rigid_count > 0 || frame.bodies_rasterised) fill_between_passes(sink, {{&g.bodyCells, VK_WHOLE_SIZE}});
        frame.bodies_rasterised = in.rigid_count > 0;
        if (in.rigid_count > 0) rec.pass(KernelId::rigid_raster, pc, {in.rigid_count});
    }
    if (in.tick_due && in.gpu_rigid) {
        fill_between_passes(sink, {{&g.fxXev, 4}});
    }
    sink.pass_stamp(PassStamp::reactions);
    if (in.tick_due) record_reactions(sink, rec, g, pc, in, wake_reactions, true);
    sink.pass_stamp(PassStamp::sprites);

    // Layers 1 and 2 hold the sprites' pixels alone: they need clearing only
    // after a frame whose sprites drew.
    if (frame.sprites_drawn)
        fill_between_passes(sink, {{&g.spriteLayer0, VK_WHOLE_SIZE},
                                   {&g.spriteLayer1, VK_WHOLE_SIZE, 0xFFFFFFFFu},
                                   {&g.spriteLayer2, VK_WHOLE_SIZE}});
    else
        fill_between_passes(sink, {{&g.spriteLayer0, VK_WHOLE_SIZE}});
    frame.sprites_drawn = pc.ent_count > 0;
    if (pc.ent_count > 0) rec.phases(KernelId::sprites, pc, kSpritePhases, {uint32_t(pc.ent_count)});

    // Without a tick the projectile and fx kernels only draw.
    const int32_t base_pass = pc.pass_;
    pc.pass_ = in.tick_due ? 0 : 1;
    if (in.entity_slots > 0) rec.pass(KernelId::projectiles, pc, {8});
    sink.pass_stamp(PassStamp::projectiles_fx);
    record_effects(sink, rec, g, pc, in, frame.wake_fx);
    // Paused frames run no spawn or step: they leave the waking to the next tick.
    if (in.tick_due) frame.wake_fx = false;
    pc.pass_ = base_pass;

    if (in.entity_slots > 0) record_readbacks(sink, g, pc, in, frame);
    sink.barrier(BarrierKind::before_copies);
    sink.copy(g.ctrl, 0, g.ctrlR, 0, kCtrlBytes);
    if (!frame.overlay_regions.empty()) {
        sink.copy(g.overlayStage, g.overlay, frame.overlay_regions);
        frame.overlay_regions.clear();
    }
    sink.pass_stamp(PassStamp::simulation_end);
}

}  // namespace kr
