#pragma once
// The entity world's scripts run in a LuaHost; once a mod's text can run in
// them (a file appended to a script, a script replaced), under the callback
// budget.
#include "entities/script_host.h"

namespace kr {

class LuaHost;

class LuaScriptHost : public ScriptHost {
public:
    explicit LuaScriptHost(LuaHost& host) : host_(host) {}
    ~LuaScriptHost() override;

    std::string& env_name() override;
    bool run_file(const std::string& path, std::string& error) override;
    bool call_function(const std::string& name, const std::vector<LVal>& args, std::string& error) override;
    bool call_function_numbers(const std::string& name, const std::vector<LVal>& args, int count,
                               std::vector<double>& results, std::string& error) override;
    bool has_function(const std::string& name, bool raw) override;
    bool is_chunk_cached(const std::string& path) override;
    bool env_has_stock_builtins(const std::vector<const char*>& names) override;
    uint64_t call_count() const override;
    std::vector<std::string> mod_appends(const std::string& path) const override;
    void drop_env(const std::string& name) override;
    void attach_world(IEntityWorld* world) override;

private:
    LuaHost& host_;
};

}  // namespace kr
