// The fx kernels on lavapipe over the engine's own buffers, as one frame
// records them after the projectile step (record_fx_kernels: fx_anims,
// particle_req, fx_particles), with an empty effect-particle ring and with
// a full one: all 16,384 records live and 1,024 particle requests every tick.
// Results per tick, in milliseconds and in full-window copy passes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "copy_pass_timer.h"
#include "core/recording/simulation_recording.h"
#include "projectile_draw_support.h"
#include "spells/particle_requests.h"

namespace {

using namespace kr;

constexpr std::string_view kMaterials = R"(<CellData name="air" /><CellData name="rock" cell_type="solid" />)";
constexpr int kTicks = 100;  // per timed submit

struct FxBench {
    test::ProjectileWorld w{kMaterials};
    std::unique_ptr<bench::CopyPassTimer> copy;

    FxBench() {
        // A rock floor for the particles to land on.
        w.fill(0, 500, 1024, 76, "rock");
        w.upload();
        copy = std::make_unique<bench::CopyPassTimer>(w.g);
        // Lavapipe compiles a pipeline on its first dispatch: once, outside the timings.
        fill(0);
        run(1);
        copy->pass_ms(w.pc);
    }

    // `live` ring records of visual particles drifting over the window, every
    // other one colliding; with a full ring also 1,024 requests a tick.
    void fill(int live) {
        std::vector<FxEvent> ring(kFxRingRecords);
        for (int i = 0; i < live; ++i) {
            const float angle = float(i) * 2.39996f;
            FxEvent& e = ring[size_t(i)];
            e.x = 8.5f + float(i % 1000);
            e.y = 8.5f + float(i / 1000) * 28.0f;
            e.vx = 0.3f * std::cos(angle);
            e.vy = 0.3f * std::sin(angle);
            e.life = e.life_at_birth = 1e6f;
            e.gravity = 0.001f;
            e.colour = 0xC08040;
            e.kind = particle_kind::cosmetic;
            e.kernel_word = i % 2 ? particle_flag::no_cell_collision : 0u;
        }
        w.g.upload(w.g.fxState, kFxRingOffset, ring.data(), ring.size() * sizeof(FxEvent));
        w.g.zero_now(w.g.work63, 0, w.g.work63.size);
        auto* list = static_cast<ParticleRequests*>(w.mapped.partReqPtr);
        list->count = 0;
        ParticleLaunch s;
        s.kind = particle_kind::cosmetic;
        s.lifetime = 120;
        s.gravity = 0.01f;
        s.colour = 0x4080C0;
        for (uint32_t i = 0; live > 0 && i < kParticleRequestsMax; ++i) {
            s.x = 4.5 + double(i);
            s.y = 100.5;
            push_particle_request(list, s);
        }
    }

    void run(int n) {
        w.g.one_shot([&](VkCommandBuffer) {
            VulkanCommandSink sink(w.g, SetRole::simulation);
            PassRecorder rec(sink);
            for (int t = 0; t < n; ++t, ++w.tick) {
                w.pc.frame = w.tick;
                w.pc.pass_ = 0;
                record_fx_kernels(sink, rec, w.g, w.pc, {true, true});
            }
        });
    }
};

FxBench& fx_bench() {
    static FxBench* b = new FxBench;
    return *b;
}

void BM_FxKernels(benchmark::State& state) {
    FxBench& b = fx_bench();
    bench::time_tick_submits(
        state, *b.copy, b.w.pc, kTicks, [&] { b.fill(int(state.range(0))); }, [&](int n) { b.run(n); });
}

// Arg: live ring records before the timed ticks.
BENCHMARK(BM_FxKernels)->Arg(0)->Arg(16384)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
