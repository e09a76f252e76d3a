#pragma once
// CellWorld: the real buffer table and kernels on a compute-only context, a
// material table from test XML, a window painted by the test, and whole
// ticks run through the engine's own simulation recording, many per submit.
// Its projectile system is bound over the mapped projectile buffers, with the
// material explosion types registered first, as the engine starts up.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/recording/simulation_recording.h"
#include "core/startup/material_effect_tables.h"
#include "core/startup/material_gpu_setup.h"
#include "data/material_gpu.h"
#include "data/material_table.h"
#include "data/reaction_table.h"
#include "data/temperature_transitions.h"
#include "data/wak.h"
#include "gpu/buffer_table.h"
#include "gpu/command_sink.h"
#include "gpu/gpu_buffers.h"
#include "gpu/gpu_context.h"
#include "gpu/recording.h"
#include "spells/fx_tables.h"
#include "spells/particle_request.h"
#include "spells/projectile_kind.h"
#include "spells/projectile_system.h"
#include "spells/spawn_records.h"
#include "spells/sprite_cache.h"

namespace kr::test {

// One context with every kernel, per test program.
inline GpuContext& cell_world_gpu() {
    // Owned, so the device is torn down at exit like the engine's.
    static const std::unique_ptr<GpuContext> g = [] {
        auto ctx = std::make_unique<GpuContext>();
        ctx->init_compute(KR_TEST_BIN_DIR, {});
        return ctx;
    }();
    return *g;
}

// Forwards to the Vulkan sink inside a one-shot submit, which has begun the
// command buffer already: many frames' recordings share one submit.
class BatchSink final : public CommandSink {
public:
    explicit BatchSink(CommandSink& inner) : inner_(inner) {}
    void begin() override {}
    void bind(KernelId id) override { inner_.bind(id); }
    void bind_gpu_lua() override { inner_.bind_gpu_lua(); }
    void bind(const Kernel& k) override { inner_.bind(k); }
    void push(const PC& pc) override { inner_.push(pc); }
    void dispatch(uint32_t x, uint32_t y, uint32_t z) override { inner_.dispatch(x, y, z); }
    void dispatch_indirect(const GpuBuffer& args, uint64_t offset) override { inner_.dispatch_indirect(args, offset); }
    void barrier(BarrierKind kind) override { inner_.barrier(kind); }
    void fill(const GpuBuffer& dst, uint64_t offset, uint64_t size, uint32_t value) override {
        inner_.fill(dst, offset, size, value);
    }
    void copy(const GpuBuffer& src, const GpuBuffer& dst, std::span<const VkBufferCopy> regions) override {
        inner_.copy(src, dst, regions);
    }
    void update(const GpuBuffer& dst, uint64_t offset, std::span<const uint8_t> bytes) override {
        inner_.update(dst, offset, bytes);
    }
    void reset_queries(StampPool pool, uint32_t first, uint32_t count) override {
        inner_.reset_queries(pool, first, count);
    }
    void timestamp(VkPipelineStageFlagBits stage, StampPool pool, uint32_t index) override {
        inner_.timestamp(stage, pool, index);
    }
    void image_barrier(VkImage image, const ImageTransition& t) override { inner_.image_barrier(image, t); }
    void copy_to_image(const GpuBuffer& src, VkImage image, const VkBufferImageCopy& region) override {
        inner_.copy_to_image(src, image, region);
    }
    void stage_frame_uploads(std::span<const PendingUpload> pending) override { inner_.stage_frame_uploads(pending); }
    using CommandSink::copy;

private:
    CommandSink& inner_;
};

class CellWorld {
public:
    static constexpr int W = 1024, H = 576;

    // materials_xml: the CellData elements of a materials file, without the
    // <Materials> element around them.
    explicit CellWorld(std::string_view materials_xml)
        : g(cell_world_gpu()),
          wak(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak"),
          sprites(wak),
          projectiles(static_cast<bool>(g.gpuLua)),
          cells(size_t(W) * H, 0) {
        table.load("<Materials>" + std::string(materials_xml) + "</Materials>");
        table.add_loose_variants();
        const size_t n = table.size();
        mats = build_material_gpu_table(table);
        append_material_gpu_tail(table, mats);
        reactions = build_reaction_table(table);
        inputs.largest_blob_radius = largest_blob_radius(reactions);
        mat_tables.assign(MatTablesLayout{n}.word_count(), 0);
        // The fire palettes come from the demo game's archive.
        fill_material_mat_tables(wak, table, build_temperature_transitions(table), mat_tables);

        BufferTableSizes sizes;
        sizes.materials = n;
        sizes.react_index_words = reactions.lookup.size();
        sizes.react_record_words = std::max<size_t>(1, reactions.entries.size());
        BufferStartContents start;
        start.cells = cells;
        start.mats = mats;
        start.react_index = reactions.lookup;
        start.react_records = reactions.entries;
        mapped = create_gpu_buffers(g, sizes, start);
        write_buffer_table_sets(g);

        install_material_queries(sprites, table);
        projectiles.material_index = [this](const std::string& name) {
            const MaterialDef* m = table.find(name);
            return m ? m->index : -1;
        };
        projectiles.bind_buffers({static_cast<std::byte*>(mapped.fxTablesPtr), kFxTablesBytes},
                                 {static_cast<uint32_t*>(mapped.fxTexPtr), kFxPoolWords},
                                 {static_cast<std::byte*>(mapped.fxHostPtr), kSpawnBufferBytes});
        build_material_effect_tables(table, sprites, projectiles, explosion_kinds, mat_tables);
        g.upload_whole(g.matTables, mat_tables.data(), mat_tables.size() * 4);

        pc.gw = W;
        pc.gh = H;
        pc.brush_mat = -1;
        pc.seed = 1;
        frame.regenerate = false;
    }
    ~CellWorld() { destroy_gpu_buffers(g, mapped); }
    CellWorld(const CellWorld&) = delete;
    CellWorld& operator=(const CellWorld&) = delete;

    int material(std::string_view name) const {
        const MaterialDef* m = table.find(name);
        if (!m) throw std::invalid_argument("CellWorld: no material " + std::string(name));
        return m->index;
    }

    // Painting the host copy of the window; upload() sends it.
    uint32_t& cell(int x, int y) { return cells[size_t(y) * W + size_t(x)]; }
    uint32_t material_at(int x, int y) const { return cells[size_t(y) * W + size_t(x)] & 0xFFFFu; }
    void fill(int x, int y, int w, int h, std::string_view name) {
        const uint32_t m = uint32_t(material(name));
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx) cell(xx, yy) = m;
    }
    // Each cell of the rectangle gets one of the materials, drawn from seed.
    void fill_random(int x, int y, int w, int h, const std::vector<std::string>& names, uint32_t seed) {
        std::mt19937 rng(seed);
        std::vector<uint32_t> ms;
        for (const std::string& n : names) ms.push_back(uint32_t(material(n)));
        std::uniform_int_distribution<size_t> pick(0, ms.size() - 1);
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx) cell(xx, yy) = ms[pick(rng)];
    }

    // The host window to the GPU, with fresh cell state and layers.
    void upload() {
        g.upload_whole(g.cells, cells.data(), cells.size() * 4);
        g.zero_now(g.cellsExt, 0, g.cellsExt.size);
        g.zero_now(g.cellLayerA, 0, g.cellLayerA.size);
        g.zero_now(g.cellLayerB, 0, g.cellLayerB.size);
        g.zero_now(g.bodyCells, 0, g.bodyCells.size);
        frame.wake_tiles = true;  // cells changed behind the kernels
    }

    // The recording's inputs of a frame at the current tick, with the spawn
    // and particle requests the host lists hold now.
    SimulationInputs frame_inputs(bool tick_due) const {
        SimulationInputs in = inputs;
        in.tick_due = tick_due;
        in.tick = tick;
        in.speed = speed;
        in.spawn_requests = projectiles.requests_of_tick(tick);
        in.particle_requests = static_cast<const ParticleRequests*>(mapped.partReqPtr)->count;
        return in;
    }

    // Whole ticks through the simulation recording, batch ticks per submit.
    void run_ticks(int n, int batch = 100) {
        submit_batches(n, batch, [&](CommandSink& sink) { record_simulation(sink, g, pc, frame_inputs(true), frame); });
    }

    // The cell-movement passes of whole ticks and nothing else, recorded as
    // the simulation records them: for tests of movement alone, which would
    // otherwise spend most of their time in the reaction passes.
    void run_movement_ticks(int n, int batch = 100) {
        submit_batches(n, batch, [&](CommandSink& sink) {
            SimulationInputs in = inputs;
            in.tick_due = true;
            in.tick = tick;
            in.speed = speed;
            record_cell_movement(sink, g, pc, in, frame);
        });
    }

    // Effect state written behind the kernels' backs: every effect kernel
    // runs without its gate up to the next tick.
    void upload_fx(GpuBuffer& b, uint64_t offset, const void* data, uint64_t bytes) {
        g.upload(b, offset, data, bytes);
        frame.wake_fx = true;
    }

    // The GPU window into the host copy.
    void read_back() {
        g.copy_now(g.cells, 0, g.cellsRead, 0, cells.size() * 4);
        VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, g.cellsRead.mem, 0, VK_WHOLE_SIZE};
        vkInvalidateMappedMemoryRanges(g.dev, 1, &range);
        std::memcpy(cells.data(), mapped.cellsReadPtr, cells.size() * 4);
    }

    // Cells of each material index in the host copy.
    std::map<uint32_t, size_t> counts() const {
        std::map<uint32_t, size_t> c;
        for (uint32_t w : cells) ++c[w & 0xFFFFu];
        return c;
    }
    size_t count(std::string_view name) const {
        const auto c = counts();
        const auto it = c.find(uint32_t(material(name)));
        return it == c.end() ? 0 : it->second;
    }

protected:
    // n ticks, each recorded by record_tick; one submit per batch.
    template <typename RecordTick>
    void submit_batches(int n, int batch, RecordTick record_tick) {
        while (n > 0) {
            const int now = std::min(n, batch);
            g.one_shot([&](VkCommandBuffer) {
                VulkanCommandSink vk(g, SetRole::simulation);
                BatchSink sink(vk);
                sink.set_pass_stamps(pass_stamps);
                for (int t = 0; t < now; ++t, ++tick) record_tick(sink);
            });
            n -= now;
        }
    }

public:
    GpuContext& g;
    MaterialTable table;
    Wak wak;  // the demo game's archive: fire palettes and sprites
    SpriteCache sprites;
    ProjectileSystem projectiles;                // bound over mapped.fxTablesPtr, fxTexPtr, fxHostPtr
    std::deque<ProjectileKind> explosion_kinds;  // the material explosions' kinds, registered first
    std::vector<uint32_t> mats, mat_tables;
    ReactionTable reactions;
    MappedBuffers mapped;
    std::vector<uint32_t> cells;  // host copy of the window, row-major
    PC pc;
    SimulationInputs inputs;  // what every tick hands the recording; tick, speed and tick_due are set per tick
    SimulationFrame frame;
    int tick = 0;
    int speed = 1;
    // Whether whole ticks write the recording's pass stamps, as a frame does
    // whose GPU sections the profiler takes.
    bool pass_stamps = true;
};

}  // namespace kr::test
