// The entity world's per-tick update over 2,000 entities: 500 scheduled
// scripts, 300 lifetimes and 100 game effects near the camera. The scripts run
// in a host that does nothing, so the times (ms per update) are the update's own.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "entities/entity_runtime.h"
#include "entities/script_host.h"

namespace {

// Reports success for each script or function it is asked to run without executing anything, so
// callers carry on as after a normal run.
class IdleScriptHost : public kr::ScriptHost {
public:
    std::string& env_name() override { return env_; }
    bool run_file(const std::string&, std::string&) override { return true; }
    bool call_function(const std::string&, const std::vector<kr::LVal>&, std::string&) override { return true; }
    bool call_function_numbers(const std::string&, const std::vector<kr::LVal>&, int count,
                               std::vector<double>& results, std::string&) override {
        // Fills in as many zeros as were asked for, so a caller can read all its results: a count
        // of 3 gives three zeros, and a negative count gives none.
        results.assign(size_t(count > 0 ? count : 0), 0.0);
        return true;
    }
    bool has_function(const std::string&, bool) override { return false; }
    bool is_chunk_cached(const std::string&) override { return false; }
    bool env_has_stock_builtins(const std::vector<const char*>&) override { return false; }
    uint64_t call_count() const override { return 0; }
    std::vector<std::string> mod_appends(const std::string&) const override { return {}; }
    void drop_env(const std::string&) override {}
    void attach_world(kr::IEntityWorld*) override {}

private:
    std::string env_;
};

constexpr int kEntities = 2000, kScripts = 500, kLifetimes = 300, kEffects = 100;

// Lays the entities out in 20 rows of 100, 10 units apart: entity 437 stands at x 370, y 40.
void fill_world(kr::EntityRuntime& rt) {
    for (int i = 0; i < kEntities; ++i) {
        const int e = rt.create_entity("");
        rt.find_entity(e)->x = (i % 100) * 10.0;
        rt.find_entity(e)->y = (i / 100) * 10.0;
        rt.create_component(e, "VelocityComponent", {{"mVelocity.x", "0"}});
        // The index ranges do not overlap: 0 to 499 get a script, 500 to 799 a lifetime and 800 to
        // 899 an effect. The other 1,100 have only the velocity component. The huge lifetime and
        // frame counts are there so that nothing expires and the load stays the same from update
        // to update.
        if (i < kScripts)
            rt.create_component(e, "LuaComponent",
                                {{"script_source_file", "data/scripts/idle.lua"}, {"execute_every_n_frame", "1"}});
        else if (i < kScripts + kLifetimes)
            rt.create_component(e, "LifetimeComponent", {{"lifetime", "100000000"}});
        else if (i < kScripts + kLifetimes + kEffects)
            rt.create_component(e, "GameEffectComponent", {{"frames", "100000000"}});
    }
}

void run_updates(benchmark::State& state, bool scripts) {
    // Declared before the runtime, which keeps a pointer to it, so that it is destroyed after it.
    IdleScriptHost host;
    kr::EntityRuntime rt(nullptr, &host);
    fill_world(rt);
    // The point 500, 100 is close to the middle of the grid, which spans 0 to 990 across and 0 to
    // 190 down.
    if (scripts) rt.set_update_area(500, 100, 640, 416);
    int frame = 0;
    for (auto _ : state) {
        // Set before the update, so each update runs under a new frame number, starting at 1.
        rt.set_frame(++frame);
        rt.update();
    }
}

// Phases 1 to 11 only: the engine core's KR_NOSCRIPTS leaves the update area unset.
void BM_UpdateUpkeep(benchmark::State& state) { run_updates(state, false); }
BENCHMARK(BM_UpdateUpkeep)->Unit(benchmark::kMillisecond);

// Same world as the upkeep benchmark, with the update area set as well, so the difference between
// the two times is what scheduling the scripts costs.
void BM_UpdateWithScheduledScripts(benchmark::State& state) { run_updates(state, true); }
BENCHMARK(BM_UpdateWithScheduledScripts)->Unit(benchmark::kMillisecond);

}  // namespace
