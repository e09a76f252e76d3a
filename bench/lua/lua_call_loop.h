#pragma once
// Times one Lua call repeated in a Lua loop of the host, 1,000 calls per
// iteration, and reports the calls per second.
#include <benchmark/benchmark.h>

#include <string>

#include "lua/lua_host.h"

namespace kr::bench {

inline void lua_call_loop(benchmark::State& state, LuaHost& host, const std::string& call) {
    std::string error;
    const std::string code = "function kr_bench_calls(n) for i = 1, n do " + call + " end end";
    if (!host.run_string(code, "bench", &error)) state.SkipWithError(error.c_str());
    constexpr int kCallsPerIteration = 1000;
    for (auto _ : state)
        if (!host.call_global_numbers("kr_bench_calls", {double(kCallsPerIteration)}, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

}  // namespace kr::bench
