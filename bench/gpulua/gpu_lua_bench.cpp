// GPU Lua on lavapipe: the start-up steps (translation of the demo game's six
// programs, the native compile, the pipeline) and the kernel's cost per
// projectile: program 1 as tasks, program 3 as neighbour fields; beside each,
// the same script run per projectile in a LuaHost, as the CPU runs it.
#include <benchmark/benchmark.h>

#include <cstring>

#include "gpulua/neighbor_lowering.h"
#include "lua_host_projectile.h"
#include "task_kernel_world.h"

namespace kr {
namespace {

GpuLuaProgramSet demo_set() { return build_gpu_lua_programs(test::DemoReader{}); }

void BM_GpuLuaTranslation(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(demo_set());
}
BENCHMARK(BM_GpuLuaTranslation)->Unit(benchmark::kMillisecond);

void BM_GpuLuaCompile(benchmark::State& state) {
    const GpuLuaProgramSet set = demo_set();
    size_t bytes = 0;
    for (auto _ : state) bytes = compile_glsl_to_spirv(set.glsl, test::kNativeCompiler).size() * 4;
    state.counters["spirv_bytes"] = double(bytes);
    state.counters["glsl_bytes"] = double(set.glsl.size());
}
BENCHMARK(BM_GpuLuaCompile)->Unit(benchmark::kMillisecond);

// The demo game's programs in the kernel world; slots of type 1 receive fields.
test::TaskKernelWorld& world() {
    static test::TaskKernelWorld w([] {
        std::map<uint32_t, std::pair<std::string, std::string>> scripts;
        for (const GpuLuaScriptRow& row : gpu_lua_script_table) {
            std::string text = test::demo_file(std::string(row.path));
            if (row.program >= 3) text = canonical_script_text(std::string(row.path), text);
            scripts[row.program] = {std::string(row.path), text};
        }
        return scripts;
    }());
    return w;
}

void BM_GpuLuaPipeline(benchmark::State& state) {
    test::TaskKernelWorld& w = world();
    const std::vector<uint32_t> words = compile_glsl_to_spirv(w.set.glsl, test::kNativeCompiler);
    for (auto _ : state) {
        Kernel k = w.g.make_pipeline(words, "gpu_lua");
        w.g.destroy_kernel(k);
    }
}
BENCHMARK(BM_GpuLuaPipeline)->Unit(benchmark::kMillisecond);

// state.range(0) projectiles run the demo's program 1 as tasks, one dispatch per iteration.
void BM_GpuLuaTasks(benchmark::State& state) {
    test::TaskKernelWorld& w = world();
    w.clear();
    const uint32_t n = uint32_t(state.range(0));
    int frame = 1;
    for (auto _ : state) {
        state.PauseTiming();
        for (uint32_t i = 0; i < n; ++i) {
            w.live(i, 3, int32_t(i + 1), 8 + float(i % 48), 8 + float(i / 48 % 48)).a.w = 0.5f;
            w.set_task(i, i + 1, uint32_t(frame), lua_tasks::pending_state(1), 0);
        }
        state.ResumeTiming();
        w.run_kernel(frame++);
    }
    state.counters["us_per_projectile"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
BENCHMARK(BM_GpuLuaTasks)->Arg(1000)->Arg(32768)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same state.range(0) projectiles, program 1's script run once each in a LuaHost.
void BM_LuaHostTasks(benchmark::State& state) {
    test::TaskKernelWorld& w = world();
    test::LuaRunner lua;
    const std::string path(gpu_lua_script_table[0].path);
    const uint32_t n = uint32_t(state.range(0));
    std::vector<test::CpuProjectile> cpu(n);
    for (uint32_t i = 0; i < n; ++i) {
        cpu[i].p.a = {8 + float(i % 48), 8 + float(i / 48 % 48), 0, 0.5f};
        cpu[i].world = &w;
    }
    for (auto _ : state)
        for (test::CpuProjectile& c : cpu) benchmark::DoNotOptimize(lua.run_file(c, path));
    state.counters["us_per_projectile"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
BENCHMARK(BM_LuaHostTasks)->Arg(1000)->Arg(32768)->Unit(benchmark::kMillisecond)->UseRealTime();

// 512 gravity fields of program 3 over 10,000 receiving projectiles.
void BM_GpuLuaFields(benchmark::State& state) {
    test::TaskKernelWorld& w = world();
    w.clear();
    w.set_type_flags(1, 3u << 29);
    constexpr uint32_t kReceivers = 10000;
    for (uint32_t i = 0; i < kReceivers; ++i) w.live(i, 1, int32_t(i + 1), float(i % 100), float(i / 100));
    int frame = 1;
    for (auto _ : state) {
        state.PauseTiming();
        w.set_task(lua_tasks::kHeaderEntry, lua_tasks::kMaxFields, uint32_t(frame), 0, 0);
        for (uint32_t f = 0; f < lua_tasks::kMaxFields; ++f) {
            const float xy[2] = {float(f % 32) * 3, float(f / 32) * 6};
            uint32_t data[4] = {0, 0, 3, 0};
            std::memcpy(data, xy, 8);
            std::memcpy(w.task(lua_tasks::kFirstFieldEntry + 2 * f), data, 16);
            w.set_task(lua_tasks::kFirstFieldEntry + 2 * f + 1, 0, 0, 1, 0);
        }
        state.ResumeTiming();
        w.run_kernel(frame++);
    }
    state.counters["ns_per_field_and_receiver"] =
        benchmark::Counter(double(kReceivers) * lua_tasks::kMaxFields,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
BENCHMARK(BM_GpuLuaFields)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 512 fields over the 10,000 receivers in a LuaHost: program 3's script once per field and
// receiver, its field source as handle 1 (the canonical text, as the kernel applies it).
void BM_LuaHostFields(benchmark::State& state) {
    test::TaskKernelWorld& w = world();
    test::LuaRunner lua;
    const std::string path(gpu_lua_script_table[2].path);
    const std::string text = canonical_script_text(path, test::demo_file(path));
    lua.archive.set_override(path, std::vector<uint8_t>(text.begin(), text.end()));
    constexpr uint32_t kReceivers = 10000;
    std::vector<test::CpuProjectile> cpu(kReceivers);
    for (uint32_t i = 0; i < kReceivers; ++i) {
        cpu[i].p.a = {float(i % 100), float(i / 100), 0, 0};
        cpu[i].world = &w;
        cpu[i].field = true;
    }
    for (auto _ : state)
        for (uint32_t f = 0; f < lua_tasks::kMaxFields; ++f)
            for (test::CpuProjectile& c : cpu) {
                c.source_x = float(f % 32) * 3;
                c.source_y = float(f / 32) * 6;
                benchmark::DoNotOptimize(lua.run_file(c, path));
            }
    state.counters["ns_per_field_and_receiver"] =
        benchmark::Counter(double(kReceivers) * lua_tasks::kMaxFields,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
BENCHMARK(BM_LuaHostFields)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace kr
