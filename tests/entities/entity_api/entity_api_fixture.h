#pragma once
// A Lua host of one kind with the entity families bound as its owner binds
// them, an entity world it may be given, and a reader of call results.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "../entity_test_support.h"
#include "entities/entity_runtime.h"
#include "entities/lua_api_families.h"
#include "lua/lua_host.h"
#include "lua/seed_state.h"

namespace kr::test {

// Shows the results of a call as one text: numbers and strings by Lua's
// tostring, arrays as {a,b}, results apart by spaces.
inline constexpr const char* kShowResults = R"(
function kr_show(...)
  local out = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    if type(v) == 'table' then
      local items = {}
      for j = 1, #v do items[#items + 1] = tostring(v[j]) end
      out[#out + 1] = '{' .. table.concat(items, ',') .. '}'
    else
      out[#out + 1] = tostring(v)
    end
  end
  return table.concat(out, ' ')
end
)";

struct ApiHost {
    // The archive holds the given files; the world reads entity files from it.
    explicit ApiHost(LuaHostKind kind = LuaHostKind::EntityRuntime, bool with_world = true,
                     std::map<std::string, std::string> files = {{"data/kr_empty.txt", ""}})
        : wak(make_archive(files)), host(*wak, &seed), world(wak.get(), nullptr) {
        bind_entity_families(host, kind);
        if (with_world) host.world = &world;
        run(kShowResults);
    }

    void run(const std::string& code) {
        std::string error;
        EXPECT_TRUE(host.run_string(code, "test", &error)) << code << ": " << error;
    }
    std::string error(const std::string& code) {
        std::string error;
        EXPECT_FALSE(host.run_string(code, "test", &error)) << code;
        return error;
    }
    // The results of a Lua expression list, shown as kr_show shows them.
    std::string show(const std::string& call) {
        run("KR_SHOWN = kr_show(" + call + ")");
        lua_getglobal(host.L, "KR_SHOWN");
        std::string out = lua_isstring(host.L, -1) ? lua_tostring(host.L, -1) : "<not run>";
        lua_pop(host.L, 1);
        return out;
    }

    std::unique_ptr<Wak> wak;
    SeedState seed;
    LuaHost host;
    EntityRuntime world;
};

}  // namespace kr::test
