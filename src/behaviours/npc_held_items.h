#pragma once
// The items NPCs hold: per NPC entity the held item, its own wand runtime and
// where it aims. An entry is made the first time an NPC is looked at.
#include <map>
#include <memory>

namespace kr {

class GunRuntime;

struct NpcItem {
    int item = 0;                     // the held item's entity; 0 none
    std::unique_ptr<GunRuntime> gun;  // the NPC's own wand runtime, made on first use; null until then
    bool aiming = false;
    float aim_x = 0, aim_y = 0;

    NpcItem();
    NpcItem(NpcItem&&) noexcept;
    NpcItem& operator=(NpcItem&&) noexcept;
    ~NpcItem();
};

using NpcHeldItems = std::map<int, NpcItem>;  // by NPC entity id

}  // namespace kr
