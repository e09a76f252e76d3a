// Start-up steps 32 and 33: the orbs of the save profile into the entity
// world, and the mod host joins the entity world with the game family (the
// script GUI's functions among them) and the entity world host's service hooks.
#include "core/loop/engine_state.h"
#include "core/startup/script_gui_binding.h"
#include "core/startup/startup_steps.h"
#include "entities/entity_runtime.h"
#include "entities/lua_api_families.h"
#include "lua/lua_host.h"
#include "lua/mod_host.h"

namespace kr {

namespace {

// Both hosts answer the material, biome and ray queries alike.
void copy_service_hooks(const LuaHost& from, LuaHost& to) {
    to.material_briefs = from.material_briefs;
    to.vertical_position_in_biome = from.vertical_position_in_biome;
    to.raytrace = from.raytrace;
    to.material_index = from.material_index;
    to.material_name = from.material_name;
    to.material_ui_name = from.material_ui_name;
}

}  // namespace

void start_game_api(ModState& mods, EntityWorldState& ent) {
    if (!ent.world) return;
    ent.world->orbs_all_time.insert(mods.profile.orbs.begin(), mods.profile.orbs.end());
    if (!mods.host) return;
    LuaHost& host = mods.host->lua();
    host.world = ent.world.get();
    bind_game_family(host, LuaHostKind::Mod);
    bind_script_gui(host, LuaHostKind::Mod);
    copy_service_hooks(*ent.lua, host);
}

}  // namespace kr
