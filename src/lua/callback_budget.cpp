// The instruction budget of mod code: a count hook stops a run that goes on
// too long, so an endless loop in a mod's callback costs one cut-off line and
// the run goes on.
#include <chrono>
#include <cstdint>

#include <lua.hpp>

#include "lua/lua_host.h"
#include "lua/mod_sandbox.h"
#include "lua/sandbox_context.h"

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
};

// The budget of the run in progress on this thread.
thread_local Budget* t_budget = nullptr;

bool stack_too_deep(const Budget& budget) {
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return budget.stack_start > here && budget.stack_start - here > kMaxCStackBytes;
}

// Counts instructions and reads the clock on count events; measures the C
// stack on call events.
void budget_hook(lua_State* L, lua_Debug* ar) {
    Budget* budget = t_budget;
    if (!budget) return;
    if (!budget->exhausted) {
        if (ar->event == LUA_HOOKCOUNT) {
            budget->left -= lua_gethookcount(L);
            if (budget->left > 0 && std::chrono::steady_clock::now() < budget->deadline) return;
        } else {
            if (!stack_too_deep(*budget)) return;
            budget->too_deep = true;
        }
        budget->exhausted = true;
        // From now on every instruction fails: no handler inside the run can
        // carry on after catching the error.
        lua_sethook(L, budget_hook, LUA_MASKCOUNT, 1);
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

}  // namespace

namespace sandbox {

bool budget_exhausted() { return t_budget && t_budget->exhausted; }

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
    Budget state{budget, std::chrono::steady_clock::now() + time_budget,
                 reinterpret_cast<uintptr_t>(__builtin_frame_address(0)), false, false};
    ModCallResult result;
    {
        BudgetScope scope(host.L, state);
        result.ok = run(&result.error);
    }
    if (state.too_deep) {
        result.ok = false;
        result.error = "mod " + mod_name + ": too deep";
    } else if (state.exhausted) {
        result.ok = false;
        result.ran_too_long = true;
        result.error = "mod " + mod_name + ": " + what + " ran too long";
    }
    return result;
}

ModCallResult call_mod_callback(LuaHost& host, const std::string& mod_name, const std::string& callback,
                                const std::vector<LVal>& args, int64_t budget) {
    return run_mod_budgeted(
        host, mod_name, "callback " + callback,
        [&](std::string* error) { return host.call_function(callback, args, error); }, budget);
}

}  // namespace kr
