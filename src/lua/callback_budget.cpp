// The instruction budget of mod code: a count hook stops a run that goes on
// too long, so an endless loop in a mod's callback costs one cut-off line and
// the run goes on. A run's allocations are its mod's, and a run over the
// mod's memory ends the same way.
#include <chrono>
#include <cstdint>
#include <string>

#include <lua.hpp>

#include "lua/lua_host.h"
#include "lua/lua_memory.h"
#include "lua/mod_files.h"
#include "lua/mod_sandbox.h"
#include "lua/sandbox_context.h"
#include "lua/script_loading.h"

namespace kr {

namespace {

// Instructions between two calls of the hook.
constexpr int kHookInterval = 10'000;
// Registry key: set once the state runs interpreted only.
constexpr const char* kInterpretedKey = "kr_budget_interpreted";

// C stack a budgeted run may take below its start. LuaJIT bounds the Lua
// stack only: recursion through C functions that call back into Lua
// (gsub, coroutine.wrap, the host's loaders) takes kilobytes of C stack a
// level and would overflow it long before.
constexpr uintptr_t kMaxCStackBytes = uintptr_t(1) << 20;

struct Budget {
    int64_t left = 0;
    std::chrono::steady_clock::time_point deadline;
    uintptr_t stack_start = 0;
    bool exhausted = false;
    bool too_deep = false;
    bool out_of_memory = false;
    // A run of the game's own environment names the mod whose text was
    // running when it was stopped.
    bool find_mod = false;
    std::string found_mod;
    LuaMemory* memory = nullptr;
    int64_t collected_at = 0;  // the account's bytes after the last full collection
};

// The budget of the run in progress on this thread.
thread_local Budget* t_budget = nullptr;

bool stack_too_deep(const Budget& budget) {
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return budget.stack_start > here && budget.stack_start - here > kMaxCStackBytes;
}

void budget_hook(lua_State* L, lua_Debug* ar);

// The mod whose text the innermost Lua function on the stack is: a file under
// mods/<mod>/, or a game file a mod replaced; "" when none is.
std::string mod_of_running_text(lua_State* L) {
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "S", &ar) || !ar.source || ar.source[0] != '@') continue;
        const std::string path = ar.source + 1;
        if (path.starts_with("mods/")) {
            const size_t end = path.find('/', 5);
            if (end != std::string::npos && end > 5) return path.substr(5, end - 5);
        }
        std::string setter = mod_text_file_setter(path);
        if (!setter.empty()) return setter;
    }
    return {};
}

// Takes instructions off the budget and reads the clock: false when either
// is used up.
bool spend(Budget& budget, int64_t instructions) {
    budget.left -= instructions;
    return budget.left > 0 && std::chrono::steady_clock::now() < budget.deadline;
}

// From now on every instruction fails: no handler inside the run can carry
// on after catching the error.
void end_run(lua_State* L, Budget& budget) {
    if (budget.find_mod) budget.found_mod = mod_of_running_text(L);
    budget.exhausted = true;
    lua_sethook(L, budget_hook, LUA_MASKCOUNT, 1);
}

// The collector runs in steps paced by the whole state's memory, so a mod
// that makes garbage fast may near its cap with little it still holds: from
// half the cap on, a full collection each time the account grew by another
// eighth of it.
void collect_near_cap(lua_State* L, Budget& budget) {
    LuaMemory& memory = *budget.memory;
    const int64_t held = memory.held[memory.current];
    if (held < memory.cap / 2 || held < budget.collected_at + memory.cap / 8) return;
    lua_gc(L, LUA_GCCOLLECT, 0);
    budget.collected_at = memory.held[memory.current];
}

// Counts instructions and reads the clock on count events; measures the C
// stack on call events.
void budget_hook(lua_State* L, lua_Debug* ar) {
    Budget* budget = t_budget;
    if (!budget) return;
    if (!budget->exhausted) {
        if (ar->event == LUA_HOOKCOUNT) {
            collect_near_cap(L, *budget);
            if (spend(*budget, lua_gethookcount(L))) return;
        } else {
            if (!stack_too_deep(*budget)) return;
            budget->too_deep = true;
        }
        end_run(L, *budget);
    }
    luaL_error(L, budget->too_deep ? "C stack too deep" : "instruction budget used up");
}

// Compiled traces run without the count hook, so a state whose mod code is
// budgeted drops its traces and runs interpreted from then on.
void run_interpreted(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kInterpretedKey);
    const bool done = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (done) return;
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_pushboolean(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, kInterpretedKey);
}

// Installs a budget for its lifetime and puts back the hook it found.
class BudgetScope {
public:
    BudgetScope(lua_State* L, Budget& budget)
        : L_(L), outer_(t_budget), hook_(lua_gethook(L)), mask_(lua_gethookmask(L)), count_(lua_gethookcount(L)) {
        t_budget = &budget;
        const int interval = budget.left < kHookInterval ? int(budget.left > 0 ? budget.left : 1) : kHookInterval;
        lua_sethook(L, budget_hook, LUA_MASKCOUNT | LUA_MASKCALL, interval);
    }
    ~BudgetScope() {
        lua_sethook(L_, hook_, mask_, count_);
        t_budget = outer_;
    }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;

private:
    lua_State* L_;
    Budget* outer_;
    lua_Hook hook_;
    int mask_;
    int count_;
};

// Makes the mod's memory account the current one for its lifetime.
class MemoryAccountScope {
public:
    MemoryAccountScope(LuaMemory& memory, const std::string& mod)
        : memory_(memory), outer_(memory.current) {
        memory.current = mod_memory_account(memory, mod);
    }
    ~MemoryAccountScope() { memory_.current = outer_; }
    MemoryAccountScope(const MemoryAccountScope&) = delete;
    MemoryAccountScope& operator=(const MemoryAccountScope&) = delete;

private:
    LuaMemory& memory_;
    uint32_t outer_;
};

}  // namespace

namespace sandbox {

bool budget_exhausted() { return t_budget && t_budget->exhausted; }

bool charge_budget(lua_State* L, int64_t instructions) {
    Budget* budget = t_budget;
    if (!budget) return true;
    if (budget->exhausted) return false;
    if (spend(*budget, instructions)) return true;
    end_run(L, *budget);
    return false;
}

void stop_run_out_of_memory(lua_State* L) {
    Budget* budget = t_budget;
    if (!budget || budget->exhausted) return;
    budget->out_of_memory = true;
    end_run(L, *budget);
}

int budget_aware_pcall(lua_State* L) {
    luaL_checkany(L, 1);
    const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    if (status != 0 && budget_exhausted()) return lua_error(L);
    lua_pushboolean(L, status == 0);
    lua_insert(L, 1);
    return lua_gettop(L);
}

int budget_aware_xpcall(lua_State* L) {
    luaL_checkany(L, 2);
    const int n = lua_gettop(L);
    lua_pushvalue(L, 1);
    for (int i = 3; i <= n; ++i) lua_pushvalue(L, i);
    if (lua_pcall(L, n - 2, LUA_MULTRET, 0) == 0) {
        lua_pushboolean(L, 1);
        lua_insert(L, n + 1);
        return lua_gettop(L) - n;
    }
    if (budget_exhausted()) return lua_error(L);
    lua_pushvalue(L, 2);
    lua_insert(L, -2);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        if (budget_exhausted()) return lua_error(L);
        lua_pop(L, 1);
        lua_pushstring(L, "error in error handling");
    }
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
}

}  // namespace sandbox

ModCallResult run_mod_budgeted(LuaHost& host, const std::string& mod_name, const std::string& what,
                               const std::function<bool(std::string* error)>& run, int64_t budget,
                               std::chrono::milliseconds time_budget) {
    run_interpreted(host.L);
    Budget state;
    state.left = budget;
    state.deadline = std::chrono::steady_clock::now() + time_budget;
    // A run started inside another (a script that spawns an entity whose
    // script runs) measures its C stack from the outermost start: nesting
    // gives no fresh stack.
    state.stack_start =
        t_budget ? t_budget->stack_start : reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    state.find_mod = mod_name.empty();
    state.memory = host.memory.get();
    ModCallResult result;
    {
        MemoryAccountScope account(*host.memory, mod_name);
        collect_near_cap(host.L, state);
        BudgetScope scope(host.L, state);
        result.ok = run(&result.error);
    }
    const std::string mod = state.find_mod ? state.found_mod : mod_name;
    const std::string who = mod.empty() ? "game" : "mod " + mod;
    if (state.out_of_memory) {
        result.ok = false;
        result.error = who + ": out of memory";
    } else if (state.too_deep) {
        result.ok = false;
        result.error = who + ": too deep";
    } else if (state.exhausted) {
        result.ok = false;
        result.ran_too_long = true;
        result.error = who + ": " + what + " ran too long";
    }
    return result;
}

bool mod_text_in_game_scripts() { return any_mod_lua_file_appends() || mod_replaced_lua_files(); }

ModCallResult run_game_script(LuaHost& host, const std::string& what,
                              const std::function<bool(std::string* error)>& run) {
    if (mod_text_in_game_scripts()) return run_mod_budgeted(host, "", what, run);
    ModCallResult result;
    result.ok = run(&result.error);
    return result;
}

ModCallResult call_mod_callback(LuaHost& host, const std::string& mod_name, const std::string& callback,
                                const std::vector<LVal>& args, int64_t budget) {
    return run_mod_budgeted(
        host, mod_name, "callback " + callback,
        [&](std::string* error) { return host.call_function(callback, args, error); }, budget);
}

}  // namespace kr
