/*
 * Turns environment variables into one WorldSwitches value, which world_switches reads on its
 * first call and then keeps for the process.
 */
#include "world/world_switches.h"

#include <cstdlib>

namespace kr {

WorldSwitches read_world_switches() {
    WorldSwitches s;
    // Only presence counts for the on/off switches: a variable set to "0" or to nothing still
    // turns its switch on.
    s.no_scene_markers = std::getenv("KR_NO_SCENE_MARKERS") != nullptr;
    s.area_prof = std::getenv("KR_AREAPROF") != nullptr;
    if (const char* v = std::getenv("KR_EMPTY_FILL")) s.empty_fill = v;
    s.scene_box = std::getenv("KR_SCENEBOX") != nullptr;
    if (const char* v = std::getenv("KR_DUMP_CAVE")) s.dump_cave = v;
    s.no_border = std::getenv("KR_NOBORDER") != nullptr;
    s.no_biome_modifiers = std::getenv("KR_NO_BIOME_MODIFIERS") != nullptr;
    if (const char* v = std::getenv("KR_FORCEMOD")) s.force_mod = v;
    s.mod_log = std::getenv("KR_MODLOG") != nullptr;
    s.scene_black_air = std::getenv("KR_SCENE_BLACK_AIR") != nullptr;
    s.scene_log = std::getenv("KR_SCENE_LOG") != nullptr;
    // Text that is not a number becomes 0, which still counts as set; only an absent variable
    // leaves the optional empty.
    if (const char* v = std::getenv("KR_SCENE_ONLY")) s.scene_only = std::atoi(v);
    if (const char* v = std::getenv("KR_SCENE_MAXID")) s.scene_max_id = std::atoi(v);
    if (const char* v = std::getenv("KR_SCENE_SKIP")) s.scene_skip = std::atoi(v);
    s.no_wang_pass = std::getenv("KR_NOWANGPASS") != nullptr;
    return s;
}

WorldSwitches& world_switches() {
    // Changes to the environment after this first call have no effect.
    static WorldSwitches switches = read_world_switches();
    return switches;
}

}  // namespace kr
