#pragma once
// The engine API's one source table: every API name, the family that binds
// it and whether the counting stub holds it first. Each family's bodies sit in
// a binding table of its own beside them (lua_api_<family>.cpp in the
// subsystem that owns them), which bind_api checks against this table. The
// stub table and the per-kind stub lists derive from it.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

struct lua_State;

namespace kr {

class LuaHost;

using ApiBody = int (*)(LuaHost*, lua_State*);

// BiomeModifier: the biome-modifier host's own replacements.
enum class ApiFamily { Core, Entity, Mod, Game, Biome, Gun, BiomeModifier };

struct ApiRow {
    const char* name;
    ApiFamily family;
    bool in_stub_table;
};

// One entry of a family's binding table: a name of the family and its body.
struct ApiBinding {
    const char* name;
    ApiBody body;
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
// Binds a family's table on a host of this kind, as the host's owner does
// after construction; each name replaces what was bound before. Throws
// std::logic_error when hosts of this kind never bind the family or a name
// is not one of the family's rows.
void bind_api(LuaHost& host, LuaHostKind kind, ApiFamily family, std::span<const ApiBinding> bindings);
// Binds the Lua host's own tables of the families a host of this kind gets
// beyond the base families; the other subsystems bind theirs with bind_api.
void bind_host_kind_families(LuaHost& host, LuaHostKind kind);
// The stub names a host of this kind keeps once every family of its layers
// has all its bodies.
std::vector<std::string> stub_names_when_complete(LuaHostKind kind);

// The engine core's reports on a host, once per frame: with KR_STUBLIST set,
// the names still on the stub at frame 1; at the frame KR_MISSING names, the
// counted stub calls.
void print_api_reports(LuaHost& host, int frame);

int api_trampoline(lua_State* L);
int api_stub(lua_State* L);

}  // namespace kr
