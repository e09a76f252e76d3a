/*
 * Adapts a LuaHost to the ScriptHost interface, so the entity world can run scripts without
 * knowing the Lua side. Calls are forwarded to the referenced host, which is not owned and must
 * outlive the adapter; mod appends come from a free function instead. Attaching a world also
 * registers the host for translations, and destruction withdraws that.
 */
#include "entities/lua_script_host.h"

#include "entities/display_text.h"
#include "lua/game_script_calls.h"
#include "lua/lua_host.h"
#include "lua/script_loading.h"

namespace kr {

// Hands out the host's own string, so assigning to the result changes the host's env.
std::string& LuaScriptHost::env_name() { return host_.env; }

bool LuaScriptHost::run_file(const std::string& path, std::string& error) { return run_game_file(host_, path, &error); }

bool LuaScriptHost::call_function(const std::string& name, const std::vector<LVal>& args, std::string& error) {
    return call_game_function(host_, name, args, &error);
}

bool LuaScriptHost::call_function_numbers(const std::string& name, const std::vector<LVal>& args, int count,
                                          std::vector<double>& results, std::string& error) {
    return call_game_function_numbers(host_, name, args, count, results, &error);
}

bool LuaScriptHost::has_function(const std::string& name, bool raw) { return host_.has_function(name, raw); }

bool LuaScriptHost::is_chunk_cached(const std::string& path) { return host_.is_chunk_cached(path); }

bool LuaScriptHost::env_has_stock_builtins(const std::vector<const char*>& names) {
    return host_.env_has_stock_builtins(names);
}

uint64_t LuaScriptHost::call_count() const { return host_.call_count(); }

std::vector<std::string> LuaScriptHost::mod_appends(const std::string& path) const {
    return mod_lua_file_appends_of(path);
}

void LuaScriptHost::drop_env(const std::string& name) { host_.drop_env(name); }

// Withdraws the registration only while it still names this host, so one made later by another
// host survives.
LuaScriptHost::~LuaScriptHost() {
    if (translation_host() == &host_) set_translation_host(nullptr);
}

// The world's host is also the process's source of translations from now on.
void LuaScriptHost::attach_world(IEntityWorld* world) {
    host_.world = world;
    set_translation_host(&host_);
}

}  // namespace kr
