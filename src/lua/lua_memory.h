#pragma once
// The allocator of every script host: each block is charged to the account
// that made or last grew it, the game's own or one per mod, and a mod's
// account is capped. While a mod's code runs, its account is the current one;
// a request that would take it past the cap is refused, Lua raises its "not
// enough memory", and the budgeted run ends with "mod <name>: out of memory".
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct lua_State;

namespace kr {

inline constexpr int64_t kModMemoryCap = int64_t(512) << 20;

struct LuaMemory {
    lua_State* L = nullptr;  // the state the allocator serves, set once it is made
    int64_t cap = kModMemoryCap;
    uint32_t current = 0;         // 0: the game's account, never capped
    std::vector<int64_t> held{0};  // bytes held, by account
    std::map<std::string, uint32_t> accounts;
};

// lua_Alloc over malloc with a block header naming the account.
void* counted_lua_alloc(void* ud, void* ptr, size_t osize, size_t nsize);

// The account of a mod, made on first use.
uint32_t mod_memory_account(LuaMemory& memory, const std::string& mod);

// Bytes held by the mod's account.
int64_t mod_memory_held(const LuaMemory& memory, const std::string& mod);

}  // namespace kr
