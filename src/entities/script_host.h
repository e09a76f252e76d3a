#pragma once
// What the entity world needs of the Lua host that runs its scripts: the
// current environment, running a file, calling a function, dropping an
// environment, and being told which world it serves.
#include <string>
#include <vector>

#include "lua/lval.h"

namespace kr {

class IEntityWorld;

class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // The current environment: empty for the global table, else a named table
    // that reads through to the globals.
    virtual std::string& env_name() = 0;
    // Runs the file's top-level code in the current environment.
    virtual bool run_file(const std::string& path, std::string& error) = 0;
    // Calls a function of the current environment with no results.
    virtual bool call_function(const std::string& name, const std::vector<LVal>& args, std::string& error) = 0;
    // Forgets a named environment and the chunks kept for it.
    virtual void drop_env(const std::string& name) = 0;
    // Records the world the host's engine API serves (its owner bound that API when it built the host).
    virtual void attach_world(IEntityWorld* world) = 0;
};

}  // namespace kr
