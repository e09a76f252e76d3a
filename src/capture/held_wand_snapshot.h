#pragma once
// What the player carries, as the metadata of an exported clip: the build,
// the seed and mode of the run, the selected wand slot, and every wand of the
// four wand slots with its numbers and spells.
#include <cstdint>
#include <string>

#include "capture/gif_meta.h"

namespace kr {

class EntityRuntime;
class LuaHost;
class PlayerInventory;

struct HeldWandRun {
    std::string build;  // the program's source revision
    int64_t seed = 0;   // the world seed
    bool castprobe = false;
};

// Without the entity world or the inventory only build, seed and mode are set.
// A wand's name is its ui_name translated by the host when one is given and the
// translation is not empty; numbers missing from its first AbilityComponent take
// their defaults.
GifMeta snapshot_held_wands(const HeldWandRun& run, EntityRuntime* world, const PlayerInventory* inventory,
                            int selected_wand_slot, LuaHost* lua);

}  // namespace kr
