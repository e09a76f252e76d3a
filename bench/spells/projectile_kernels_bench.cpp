// The GPU projectile kernels on lavapipe over the engine's own buffers, with 0
// and 10,000 live projectiles uploaded into fxState: the proj_spawn and
// proj_step dispatches of a tick, and the projectiles kernel drawing them,
// as milliseconds and as full-window copy passes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "copy_pass_timer.h"
#include "gpu/work63_layout.h"
#include "projectile_draw_support.h"
#include "spells/spawn_records.h"

namespace {

using namespace kr;
using kr::test::ProjectileWorld;

constexpr std::string_view kMaterials = R"(<CellData name="air" />)";

constexpr int kTicks = 100;  // per timed submit

struct KernelBench {
    ProjectileWorld w{kMaterials};
    std::unique_ptr<bench::CopyPassTimer> copy;
    int type = 0;
    std::vector<FProj> uploaded;  // the slots as fill() last uploaded them

    KernelBench() {
        // A bolt that flies straight and long: no gravity, no friction, a 6 x 3
        // picture turned along its flight.
        ProjectileKind bolt;
        bolt.gravity_y = 0;
        bolt.lifetime = 1000000;
        bolt.sprite_width = 6;
        bolt.sprite_height = 3;
        bolt.sprite_pixels.assign(6 * 3, 0xFFE0C060u);
        type = w.add_type(bolt);
        copy = std::make_unique<bench::CopyPassTimer>(w.g);
        // Lavapipe compiles a pipeline on its first dispatch: once, outside the timings.
        fill(0);
        step(1);
        draw(1);
        copy->pass_ms(w.pc);
    }

    // Slots 0 to live - 1 in use, spread in rows over the open window and
    // moving a quarter cell per tick in all directions; every other slot free.
    void fill(int live) {
        uploaded.assign(kProjectileSlots, FProj{});
        for (int i = 0; i < live; ++i) {
            const float angle = float(i) * 2.39996f;
            uploaded[size_t(i)] =
                test::live_projectile(type, i + 1, 40.5f + float(i % 125) * 7.5f, 40.5f + float(i / 125) * 6.0f,
                                      0.25f * std::cos(angle), 0.25f * std::sin(angle));
            uploaded[size_t(i)].b.x = 1;  // damage
        }
        w.upload_slots(uploaded);
        // The kernels' slot end (fcnt[2]), which proj_spawn raises as it
        // launches: proj_step gathers the live slots below it.
        const uint32_t end = uint32_t(live);
        w.g.upload(w.g.fxState, 8, &end, 4);
        w.projectiles.spawn->request_count[0] = w.projectiles.spawn->request_count[1] = 0;
    }

    // The projectile passes of n ticks as the simulation records them
    // (record_effects): word 0 of fxCtl cleared, proj_spawn, proj_step with
    // pass_ 2 in one group and pass_ 0 over the groups that pass found live
    // slots for (an indirect dispatch).
    void step(int n) {
        submit(n, [&](VulkanCommandSink& sink, PassRecorder& rec) {
            sink.barrier(BarrierKind::before_transfer);
            sink.fill(w.g.fxCtl, 0, 4, 0);
            sink.barrier(BarrierKind::after_transfer);
            rec.pass(KernelId::proj_spawn, w.pc, {1});
            rec.bind(KernelId::proj_step);
            w.pc.pass_ = 2;
            rec.dispatch(w.pc, {1});
            w.pc.pass_ = 0;
            rec.dispatch_indirect(w.pc, w.g.work63, kWork63StepGroupsOffset);
        });
    }

    // The projectiles kernel of n ticks, alone: the sprite layer fills
    // before it belong to the sprites.
    void draw(int n) {
        submit(n, [&](VulkanCommandSink&, PassRecorder& rec) { rec.pass(KernelId::projectiles, w.pc, {8}); });
    }

    // kTicks ticks of `run` per timed submit, each from freshly uploaded slots.
    void time(benchmark::State& state, void (KernelBench::*run)(int)) {
        bench::time_tick_submits(
            state, *copy, w.pc, kTicks, [&] { fill(int(state.range(0))); }, [&](int n) { (this->*run)(n); });
    }

    // Slots with a serial, and those of them away from where they were
    // uploaded, read back from the device.
    std::pair<int, int> live_and_moved() {
        w.g.copy_now(w.g.fxState, kProjectileTableOffset, w.g.cellsRead, 0, kProjectileTableBytes);
        VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, w.g.cellsRead.mem, 0, VK_WHOLE_SIZE};
        vkInvalidateMappedMemoryRanges(w.g.dev, 1, &range);
        const auto* slots = static_cast<const FProj*>(w.mapped.cellsReadPtr);
        int live = 0, moved = 0;
        for (uint32_t i = 0; i < kProjectileSlots; ++i) {
            if (slots[i].d.w == 0) continue;
            ++live;
            moved += slots[i].a.x != uploaded[i].a.x || slots[i].a.y != uploaded[i].a.y ? 1 : 0;
        }
        return {live, moved};
    }

    template <typename RecordTick>
    void submit(int n, RecordTick record_tick) {
        w.g.one_shot([&](VkCommandBuffer) {
            VulkanCommandSink sink(w.g, SetRole::simulation);
            PassRecorder rec(sink);
            for (int t = 0; t < n; ++t, ++w.tick) {
                w.pc.frame = w.tick;
                record_tick(sink, rec);
            }
        });
    }
};

KernelBench& kernel_bench() {
    static KernelBench* b = new KernelBench;
    return *b;
}

void BM_ProjectileKernels(benchmark::State& state) {
    kernel_bench().time(state, &KernelBench::step);
    // Still flying after the last timed ticks, and moved: the step had its projectiles to move.
    const auto [live, moved] = kernel_bench().live_and_moved();
    state.counters["live_after"] = live;
    state.counters["moved"] = moved;
}
void BM_ProjectileDraw(benchmark::State& state) { kernel_bench().time(state, &KernelBench::draw); }

// Arg: live projectiles.
BENCHMARK(BM_ProjectileKernels)->Arg(0)->Arg(10000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectileDraw)->Arg(0)->Arg(10000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
