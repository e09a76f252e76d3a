#include "entities/lua_script_host.h"

#include "lua/lua_host.h"

namespace kr {

std::string& LuaScriptHost::env_name() { return host_.env; }

bool LuaScriptHost::run_file(const std::string& path, std::string& error) { return host_.run_file(path, &error); }

bool LuaScriptHost::call_function(const std::string& name, const std::vector<LVal>& args, std::string& error) {
    return host_.call_function(name, args, &error);
}

void LuaScriptHost::drop_env(const std::string& name) { host_.drop_env(name); }

void LuaScriptHost::attach_world(IEntityWorld* world) { host_.world = world; }

}  // namespace kr
