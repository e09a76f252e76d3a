/*
 * Charges each block of a Lua state to an account by keeping a header in front of it and the
 * totals in LuaMemory::held. Growing requests go to memory.current as it stands at that moment, so
 * the account must be switched before the code it pays for runs.
 */
#include "lua/lua_memory.h"

#include <cstdlib>

#include "lua/sandbox_context.h"

namespace kr {

namespace {

// Keeps the blocks as aligned as malloc's.
struct alignas(16) BlockHeader {
    uint64_t size;
    uint32_t account;
};
static_assert(sizeof(BlockHeader) == 16);

BlockHeader* header_of(void* ptr) { return static_cast<BlockHeader*>(ptr) - 1; }

}  // namespace

void* counted_lua_alloc(void* ud, void* ptr, size_t, size_t nsize) {
    LuaMemory& memory = *static_cast<LuaMemory*>(ud);
    BlockHeader* old = ptr ? header_of(ptr) : nullptr;
    const int64_t old_size = old ? int64_t(old->size) : 0;
    // Lua frees by asking for size 0. The bytes go back to the account in the header, which need
    // not be the current one.
    if (nsize == 0) {
        if (old) {
            memory.held[old->account] -= old_size;
            std::free(old);
        }
        return nullptr;
    }
    // A shrinking block stays with its account and is never refused; any
    // other request is the current account's.
    const bool shrinks = old && int64_t(nsize) <= old_size;
    const uint32_t owner = shrinks ? old->account : memory.current;
    const uint32_t old_owner = old ? old->account : owner;
    if (!shrinks && owner != 0) {
        // A block the account already owns counts only by its growth: held 100, old 40, new 60
        // checks 120. One taken over from another account counts in full.
        const int64_t after = memory.held[owner] + int64_t(nsize) - (old_owner == owner ? old_size : 0);
        if (after > memory.cap) {
            sandbox::stop_run_out_of_memory(memory.L);
            return nullptr;
        }
    }
    // A failed realloc leaves the old block valid, so the totals and header change only after
    // success.
    BlockHeader* h = static_cast<BlockHeader*>(std::realloc(old, sizeof(BlockHeader) + nsize));
    if (!h) return nullptr;
    memory.held[old_owner] -= old_size;
    memory.held[owner] += int64_t(nsize);
    h->size = nsize;
    h->account = owner;
    return h + 1;
}

uint32_t mod_memory_account(LuaMemory& memory, const std::string& mod) {
    // The new number is the size of held, which starts with the game's entry, so the first mod
    // gets 1.
    const auto [it, added] = memory.accounts.try_emplace(mod, uint32_t(memory.held.size()));
    if (added) memory.held.push_back(0);
    return it->second;
}

int64_t mod_memory_held(const LuaMemory& memory, const std::string& mod) {
    const auto it = memory.accounts.find(mod);
    return it == memory.accounts.end() ? 0 : memory.held[it->second];
}

}  // namespace kr
