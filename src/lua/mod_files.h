#pragma once
// The mod file API: reading and replacing the game's files in memory, who
// replaced them, Lua files appended to scripts, the mods' material files and
// the enabled mods. The stores are process-wide, each behind its own lock.
//
// Lua names: ModTextFileGetContent, ModTextFileSetContent,
// ModTextFileWhoSetContent, ModDoesFileExist, ModLuaFileAppend,
// ModLuaFileGetAppends, ModLuaFileSetAppends, ModMaterialsFileAdd,
// ModMaterialFilesGet, ModGetAPIVersion, ModGetActiveModIDs, ModIsEnabled
// (ModRegisterAudioEventMappings and ModRegisterMusicBank accept their path and
// do nothing: api_nothing, lua/world_free_api.h).
#include <string>
#include <vector>

struct lua_State;

namespace kr {

class LuaHost;

// The enabled mods in load order; mod collection sets it once before any mod
// script runs.
void set_active_mod_list(std::vector<std::string> names);
std::vector<std::string> active_mod_list();

// The material files that scripts added, in order, duplicates kept; start-up
// reads them once after the mods' init scripts, behind "data/materials.xml".
std::vector<std::string> mod_material_files();

// The mod that last replaced the file under exactly this path text; "" for none.
std::string mod_text_file_setter(const std::string& path);
// Whether a mod replaced a Lua file.
bool mod_replaced_lua_files();

// A table of the strings at keys 1..n (each pushed up to a zero byte).
void push_string_list(lua_State* L, const std::vector<std::string>& list);

int api_ModTextFileGetContent(LuaHost* host, lua_State* L);
int api_ModTextFileSetContent(LuaHost* host, lua_State* L);
int api_ModTextFileWhoSetContent(LuaHost* host, lua_State* L);
int api_ModDoesFileExist(LuaHost* host, lua_State* L);
int api_ModLuaFileAppend(LuaHost* host, lua_State* L);
int api_ModLuaFileGetAppends(LuaHost* host, lua_State* L);
int api_ModLuaFileSetAppends(LuaHost* host, lua_State* L);
int api_ModMaterialsFileAdd(LuaHost* host, lua_State* L);
int api_ModMaterialFilesGet(LuaHost* host, lua_State* L);
int api_ModGetAPIVersion(LuaHost* host, lua_State* L);
int api_ModGetActiveModIDs(LuaHost* host, lua_State* L);
int api_ModIsEnabled(LuaHost* host, lua_State* L);

}  // namespace kr
