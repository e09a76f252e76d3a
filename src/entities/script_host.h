#pragma once
// What the entity world needs of the Lua host that runs its scripts: the
// current environment, running a file, calling a function, dropping an
// environment, the checks of the native script path, and being told which
// world it serves.
#include <cstdint>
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
    // Calls a function of the current environment asking for `count` results,
    // each turned into a number (0 for no number); all zeros on failure.
    virtual bool call_function_numbers(const std::string& name, const std::vector<LVal>& args, int count,
                                       std::vector<double>& results, std::string& error) = 0;
    // Whether the name is a function; with `raw`, only the current environment's
    // own table counts (nothing inherited from the globals).
    virtual bool has_function(const std::string& name, bool raw) = 0;
    // Whether the file has already run in the current environment and its chunk is still kept.
    virtual bool is_chunk_cached(const std::string& path) = 0;
    // Whether each listed global (plain or "table.name") of the current
    // environment is still the value the host started with.
    virtual bool env_has_stock_builtins(const std::vector<const char*>& names) = 0;
    // Grows on every call into Lua: an unchanged count means the host was not used since.
    virtual uint64_t call_count() const = 0;
    // The files that mods append to a script path, in order.
    virtual std::vector<std::string> mod_appends(const std::string& path) const = 0;
    // Forgets a named environment and the chunks kept for it.
    virtual void drop_env(const std::string& name) = 0;
    // Records the world the host's engine API serves (its owner bound that API when it built the host).
    virtual void attach_world(IEntityWorld* world) = 0;
};

}  // namespace kr
