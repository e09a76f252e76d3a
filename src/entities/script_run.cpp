// Running one LuaComponent script in the environment its vm_type asks for.
#include <cstdio>

#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"

namespace kr {

// A run that the GPU callback accepts counts as a success and never touches the Lua host.
bool EntityRuntime::run_script(int entity, int component, const std::string& file, const std::string& function,
                               const std::vector<LVal>& args) {
    if (callbacks.run_script_on_gpu && callbacks.run_script_on_gpu(entity, component, file, function, args))
        return true;

    // Runs can nest, as a script may set off another one, so the outer entity and component are
    // put back afterwards.
    const int saved_entity = updated_entity;
    const int saved_component = updated_component;
    updated_entity = entity;
    updated_component = component;

    std::string error;
    bool ok = false;
    if (!lua) {
        error = "no Lua host";
    } else {
        const std::string saved_env = lua->env_name();
        lua->env_name() = script_env_name(find_component(component), component, file);
        // The native path stands in for a bare run of the file only, with no function and no
        // arguments.
        if (function.empty() && args.empty() && run_magic_shield_natively(entity, file)) {
            ok = true;
        } else {
            ok = lua->run_file(file, error);
            if (ok && !function.empty()) ok = lua->call_function(function, args, error);
        }
        // The name is read back, as asking script_env_name again would make a new one. Only the
        // one-run environments start with 'n', and they are dropped here.
        const std::string used_env = lua->env_name();
        if (used_env.size() > 1 && used_env[0] == 'n') lua->drop_env(used_env);
        lua->env_name() = saved_env;
    }

    updated_entity = saved_entity;
    updated_component = saved_component;
    if (!ok) {
        const std::string text = error.substr(0, kErrorTextBytes);
        // The stored list stops growing at its limit, while printing to stderr goes on.
        if (script_errors.size() < kMaxScriptErrors) script_errors.push_back(file + ": " + text);
        if (entity_switches().lua_errors) std::fprintf(stderr, "lua error: %s: %s%c", file.c_str(), text.c_str(), '\n');
    }
    return ok;
}

}  // namespace kr
