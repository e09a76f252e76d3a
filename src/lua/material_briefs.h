#pragma once
// The material hooks of the hosts that run game scripts: short facts about
// the materials of the engine's one material table.
#include <string>
#include <vector>

#include "lua/lua_host.h"

namespace kr {

class MaterialTable;
struct MaterialDef;

// The property text under exactly this name; "" when absent.
std::string material_prop_text(const MaterialDef& material, const std::string& name);
// One brief per material, in index order, built on every call.
std::vector<LuaHost::MaterialBrief> material_briefs(const MaterialTable& table);
// "" for an index outside the table.
std::string material_name_at(const MaterialTable& table, int material);
// The "ui_name" property when present (even empty), else the name; "" outside the table.
std::string material_ui_name_at(const MaterialTable& table, int material);

// Sets the host's four material hooks: material_briefs, material_name,
// material_ui_name and material_index (the index of an exact name, -1 for
// none). The table must outlive the host.
void install_material_hooks(LuaHost& host, const MaterialTable& table);

}  // namespace kr
