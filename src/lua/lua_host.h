#pragma once
// One LuaJIT state prepared for the game's scripts: standard libraries, the
// engine API bound in _G, named script environments that read through to _G,
// and the per-host state the API functions read and write.
#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lua/api_actions.h"
#include "lua/component_def.h"
#include "lua/lval.h"
#include "lua/seed_state.h"
#include "lua/shared_state.h"
#include "lua/spawn_record.h"
#include "lua/translations.h"

namespace kr {

class Wak;
class IEntityWorld;
class GunRuntime;
struct LuaMemory;

class LuaHost {
public:
    struct MaterialBrief {
        std::string name;
        int kind = 0;  // 0 liquid, 1 sand, 2 gas, 3 fire, 4 solid
        bool is_static = false;
        bool particle_only = false;
        std::vector<std::string> tags;
    };

    LuaHost(const Wak& archive, SeedState* seed);
    ~LuaHost();
    LuaHost(const LuaHost&) = delete;
    LuaHost& operator=(const LuaHost&) = delete;

    void drop_env(const std::string& name);
    bool has_function(const std::string& name, bool raw = false);
    bool call_function(const std::string& name, const std::vector<LVal>& args, std::string* error);
    bool call_function_numbers(const std::string& name, const std::vector<LVal>& args, int count,
                               std::vector<double>& results, std::string* error);
    bool call_global_numbers(const std::string& name, const std::vector<double>& args, std::string* error);
    bool env_has_stock_builtins(const std::vector<const char*>& names);

    // Script loading (script_loading.cpp).
    bool run_file(const std::string& path, std::string* error);
    bool run_string(const std::string& text, const std::string& chunk_name, std::string* error);
    bool is_chunk_cached(const std::string& path);

    // Registration (api_registry.cpp).
    void register_core_api();
    void register_function(const char* name, int (*body)(LuaHost*, lua_State*));
    void register_mod_api();
    std::vector<std::string> unimplemented_api_names();

    // Translations (translations.cpp).
    const std::string& translate(const std::string& key);

    // Recorded spawns (spawn_records.cpp).
    void record_spawn(SpawnRecord&& record);
    const std::vector<ComponentDef>& spawn_template(const std::string& path);
    std::vector<int> spawn_component_ids(int entity, const std::string& type, const std::string& tag);
    bool get_spawn_component_value(int component, const std::string& field, std::string& value);
    bool set_spawn_component_value(int component, const std::string& field, const std::string& value);

    // Random spell actions (api_actions.cpp).
    const std::vector<ActionRow>& load_action_table();

    std::string env;
    IEntityWorld* world = nullptr;
    GunRuntime* gun = nullptr;
    bool persistent_flags_default = true;
    std::function<std::vector<MaterialBrief>()> material_briefs = {};
    struct BiomeMapImage {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint32_t> pixels;
    } biome_map_image;
    std::vector<std::string> registered_files;
    std::string current_mod;
    int32_t biome_map_width = 70;
    int32_t biome_map_height = 48;
    std::function<double(double x, double y)> vertical_position_in_biome = {};
    std::function<bool(double x0, double y0, double x1, double y1, double& hit_x, double& hit_y)> raytrace = {};
    std::function<int(const std::string& name)> material_index = {};
    std::function<std::string(int index)> material_name = {};
    std::function<std::string(int index)> material_ui_name = {};
    std::map<int32_t, std::string> spawn_functions;
    RunState run_state;
    std::string game_folder;
    std::map<std::string, double> run_stats;
    std::map<std::string, double> biome_stats_base;
    int32_t next_spawn_id = 1000;
    std::map<int32_t, SpawnComponentRef> spawn_components;
    std::map<std::string, std::vector<ComponentDef>> spawn_templates;
    std::vector<std::string> print_log;
    // The state's allocator and its accounts (lua_memory.h).
    std::unique_ptr<LuaMemory> memory;
    lua_State* L = nullptr;
    const Wak* wak = nullptr;
    SeedState* seed = nullptr;
    std::vector<SpawnRecord> spawns;
    std::map<std::string, int> stub_calls;
    std::set<std::string> once_keys;
    std::map<std::string, std::map<std::string, int>> env_chunks;
    int64_t chunk_epoch = -1;
    uint64_t generation = 0;
    // The count of calls into Lua that the entity world's native path compares: the generation.
    uint64_t call_count() const { return generation; }
    std::map<std::string, int> builtins;
    SpellActions actions;
    Translations translations;
    // Serial handed to the next environment table that dofile_once meets.
    uint64_t next_env_serial = 1;
};

// Pushes the table of the host's current environment (_G when env is empty).
void push_env(lua_State* L, LuaHost& host);
// Pushes the value of a name as the current environment sees it.
void push_named_function(lua_State* L, LuaHost& host, const std::string& name, bool raw);
// The protected call of every run and call: the error text carries a traceback.
bool pcall_with_traceback(lua_State* L, int nargs, int nresults, std::string* error);
int traceback_handler(lua_State* L);
// Records the functions of the table on the top of the stack in host.builtins.
void snapshot_builtins(LuaHost& host, const char* prefix);
// Records the function on the top of the stack (left there) as the stock value of the key.
void record_builtin(LuaHost& host, const std::string& key);

}  // namespace kr
