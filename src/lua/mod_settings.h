#pragma once
// Mod settings: the current and the next values of the mods' settings, held
// as text in two process-wide maps ordered by name, in memory only.
//
// Mod initialisation calls mod_settings().commit_next() after each mod's
// settings step. setting_value_text / push_setting_value are the text forms
// every stored Lua value goes through (session numbers use them too).
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

struct lua_State;

namespace kr {

class LuaHost;

// A boolean as "true"/"false", a number as its "%.17g" text, a string as it
// is, any other value as "".
std::string setting_value_text(lua_State* L, int index);
// "true" and "false" as booleans, a text that strtod reads whole as a number,
// anything else as the string.
void push_setting_value(lua_State* L, const std::string& text);

class ModSettings {
public:
    struct AtIndex {
        std::string name;
        std::string value;
        std::optional<std::string> next;
    };

    std::optional<std::string> get(const std::string& name) const;
    void set(const std::string& name, const std::string& value);
    // The next value when there is one, else the current one.
    std::optional<std::string> get_next(const std::string& name) const;
    void set_next(const std::string& name, const std::string& value);
    // Erases the name from both maps; true when it had a current value.
    bool remove(const std::string& name);
    std::size_t count() const;
    // The index-th current setting in name order, from 0.
    std::optional<AtIndex> at_index(long long index) const;
    // Copies every next value into the current ones; the next values stay.
    void commit_next();

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> current_;
    std::map<std::string, std::string> next_;
};

// The process's settings, created on first use.
ModSettings& mod_settings();

// The engine API bodies over the process's settings.
int api_ModSettingGet(LuaHost* host, lua_State* L);
int api_ModSettingSet(LuaHost* host, lua_State* L);
int api_ModSettingGetNextValue(LuaHost* host, lua_State* L);
int api_ModSettingSetNextValue(LuaHost* host, lua_State* L);
int api_ModSettingRemove(LuaHost* host, lua_State* L);
int api_ModSettingGetCount(LuaHost* host, lua_State* L);
int api_ModSettingGetAtIndex(LuaHost* host, lua_State* L);

}  // namespace kr
