/*
 * Drops the entries of dead NPCs and defines NpcItem's special members where GunRuntime is
 * complete, as its unique_ptr needs for deletion.
 */
#include "behaviours/npc_held_items.h"

#include "entities/entity_runtime.h"
#include "spells/gun_runtime.h"

namespace kr {

NpcItem::NpcItem() = default;
NpcItem::NpcItem(NpcItem&&) noexcept = default;
NpcItem& NpcItem::operator=(NpcItem&&) noexcept = default;
NpcItem::~NpcItem() = default;

void forget_dead_npcs(NpcHeldItems& items, EntityRuntime& world) {
    std::erase_if(items, [&world](const auto& kv) { return !world.is_alive(kv.first); });
}

}  // namespace kr
