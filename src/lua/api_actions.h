#pragma once
// The game's spell list as plain rows, read once per host from its own
// script, and the core family's bodies that draw actions from it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct lua_State;

namespace kr {

class LuaHost;

// One action of the game's spell list, as plain values.
struct ActionRow {
    std::string id;
    int32_t type = 0;
    std::map<int32_t, double> level_probability;
};

// A host's copy of the spell list.
struct SpellActions {
    std::vector<ActionRow> rows;
    int64_t rows_count = -1;  // the length of the script's table the rows were read from
    bool load_tried = false;  // the spell-list script has been run once
};

int api_GetRandomAction(LuaHost* host, lua_State* L);
int api_GetRandomActionWithType(LuaHost* host, lua_State* L);

}  // namespace kr
