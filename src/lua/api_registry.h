#pragma once
// The engine API's one source table: every API name, the family that binds
// it, whether the counting stub holds it first, and its body once built. The
// stub table, the family tables and the per-kind stub lists derive from it.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

struct lua_State;

namespace kr {

class LuaHost;

using ApiBody = int (*)(LuaHost*, lua_State*);

enum class ApiFamily { Core, Entity, Mod, Game, Biome, Gun };

struct ApiRow {
    const char* name;
    ApiFamily family;
    bool in_stub_table;
    ApiBody body;  // null until the family's body is built
};

// Every row, families in binding order, each family in its own binding order.
// A name appears once per family that binds it.
std::span<const ApiRow> api_rows();
// The names that the stub holds before the families bind, in table order.
const std::vector<std::string>& api_stub_names();

// The kinds of host and the families their owners bind beyond the base
// families (core, entity, mod).
enum class LuaHostKind { Mod, EntityRuntime, Gun, ChunkSpawn, AreaBuild, BiomeModifier, BiomeMapScript };

bool host_kind_binds(LuaHostKind kind, ApiFamily family);
// Binds the built rows of the families a host of this kind gets beyond the
// base families, as its owner does after construction.
void bind_host_kind_families(LuaHost& host, LuaHostKind kind);
// The stub names a host of this kind keeps once every family's body exists.
std::vector<std::string> stub_names_when_complete(LuaHostKind kind);

// The engine core's reports on a host, once per frame: with KR_STUBLIST set,
// the names still on the stub at frame 1; at the frame KR_MISSING names, the
// counted stub calls.
void print_api_reports(LuaHost& host, int frame);

int api_trampoline(lua_State* L);
int api_stub(lua_State* L);

}  // namespace kr
