#include "behaviours/npc_held_items.h"

#include "spells/gun_runtime.h"

namespace kr {

NpcItem::NpcItem() = default;
NpcItem::NpcItem(NpcItem&&) noexcept = default;
NpcItem& NpcItem::operator=(NpcItem&&) noexcept = default;
NpcItem::~NpcItem() = default;

}  // namespace kr
