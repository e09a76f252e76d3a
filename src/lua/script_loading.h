#pragma once
// Process-wide script caches shared by every host on every thread: source
// bytes and compiled bytecode by script path, the Lua files mods append to a
// script, and the epoch that advances whenever those change.
#include <cstdint>
#include <string>
#include <vector>

struct lua_State;

namespace kr {

class LuaHost;
class Wak;

// Pushes the compiled chunk of a script path; on failure pushes nothing.
bool load_chunk(LuaHost& host, lua_State* L, const std::string& path, std::string* error);
// Whether a script path loads an archive entry (no override, no loose file).
bool is_archive_script(const Wak& wak, const std::string& path);

int64_t script_epoch();
bool scripts_changed();
// Marks every cached script stale: the next load in any host drops the caches.
void mark_scripts_changed();
// Appends a Lua file to the files run after a script, and marks scripts changed.
void append_mod_lua_file(const std::string& script, const std::string& file);
// Replaces the files appended to a script, and marks scripts changed.
void set_mod_lua_file_appends(const std::string& script, std::vector<std::string> files);
// The files appended to a script, in order.
std::vector<std::string> mod_lua_file_appends_of(const std::string& script);
// Whether any script has files appended.
bool any_mod_lua_file_appends();

// The script-side dofile / dofile_always and dofile_once.
int api_dofile(LuaHost* host, lua_State* L);
int api_dofile_once(LuaHost* host, lua_State* L);
// Their body with the environment to run in on the top of the stack (taken):
// runs the file named by argument 1 there, once per environment when `once`.
int dofile_in_env(LuaHost* host, lua_State* L, bool once);

}  // namespace kr
