/*
 * Converts setting values between Lua and text, and keeps a current and a next value per name. The
 * type is not stored, so it is worked out again from the text on the way back. Each ModSettings
 * method takes the same mutex for its whole run, so no method may call another.
 */
#include "lua/mod_settings.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include <lua.hpp>

#include "lua/api_args.h"

namespace kr {

std::string setting_value_text(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER: {
        // The longest result, such as -1.7976931348623157e+308, has 24 characters, and 17 digits
        // bring the same double back.
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", lua_tonumber(L, index));
        return text;
    }
    default: return lua_string_arg_or(L, index, "");
    }
}

void push_setting_value(lua_State* L, const std::string& text) {
    if (text == "true" || text == "false") {
        lua_pushboolean(L, text == "true");
        return;
    }
    if (!text.empty()) {
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        // The whole text must be used up: the string "10" comes back as a number, "10 px" as a
        // string.
        if (end == text.c_str() + text.size()) {
            lua_pushnumber(L, number);
            return;
        }
    }
    lua_pushlstring(L, text.data(), text.size());
}

std::optional<std::string> ModSettings::get(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = current_.find(name);
    if (it == current_.end()) return std::nullopt;
    return it->second;
}

void ModSettings::set(const std::string& name, const std::string& value) {
    std::lock_guard lock(mutex_);
    current_[name] = value;
}

std::optional<std::string> ModSettings::get_next(const std::string& name) const {
    std::lock_guard lock(mutex_);
    for (const auto* map : {&next_, &current_})
        if (auto it = map->find(name); it != map->end()) return it->second;
    return std::nullopt;
}

void ModSettings::set_next(const std::string& name, const std::string& value) {
    std::lock_guard lock(mutex_);
    next_[name] = value;
}

bool ModSettings::remove(const std::string& name) {
    std::lock_guard lock(mutex_);
    next_.erase(name);
    return current_.erase(name) > 0;
}

std::size_t ModSettings::count() const {
    std::lock_guard lock(mutex_);
    return current_.size();
}

std::optional<ModSettings::AtIndex> ModSettings::at_index(long long index) const {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<unsigned long long>(index) >= current_.size()) return std::nullopt;
    // Walks the map from its start, so the cost grows with the index.
    auto it = std::next(current_.begin(), static_cast<std::ptrdiff_t>(index));
    AtIndex out{it->first, it->second, std::nullopt};
    if (auto next = next_.find(it->first); next != next_.end()) out.next = next->second;
    return out;
}

void ModSettings::commit_next() {
    std::lock_guard lock(mutex_);
    // Since next values stay, a later commit overwrites a set made in between: next 2, commit, set
    // 3, commit gives 2.
    for (const auto& [name, value] : next_) current_[name] = value;
}

ModSettings& mod_settings() {
    static ModSettings settings;
    return settings;
}

}  // namespace kr
