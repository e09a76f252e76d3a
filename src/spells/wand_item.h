#pragma once
// What the inventory, the panels and the clip metadata show of a spell item
// and a wand.
#include <string>

namespace kr {

class EntityRuntime;
class LuaHost;

// The action_id text of the item's first ItemActionComponent; "" when it has none.
std::string item_action_id(EntityRuntime& world, int item);

// The wand's name as the panels show it: "wand" without an AbilityComponent;
// else the non-empty translation of its ui_name when a host is given, or the
// ui_name without one leading "$" and with blanks for "_" ("wand" when empty).
std::string wand_display_name(EntityRuntime& world, int wand, LuaHost* lua);

}  // namespace kr
