#pragma once
// The entity world's scripts run in a LuaHost.
#include "entities/script_host.h"

namespace kr {

class LuaHost;

class LuaScriptHost : public ScriptHost {
public:
    explicit LuaScriptHost(LuaHost& host) : host_(host) {}

    std::string& env_name() override;
    bool run_file(const std::string& path, std::string& error) override;
    bool call_function(const std::string& name, const std::vector<LVal>& args, std::string& error) override;
    void drop_env(const std::string& name) override;
    void attach_world(IEntityWorld* world) override;

private:
    LuaHost& host_;
};

}  // namespace kr
