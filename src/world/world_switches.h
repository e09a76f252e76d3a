#pragma once
// World generation's KR_ switches, read from the environment once per process.

#include <optional>
#include <string>

namespace kr {

struct WorldSwitches {
    bool no_scene_markers = false;         // KR_NO_SCENE_MARKERS: area builds leave out the scene markers of tiles
    bool area_prof = false;                // KR_AREAPROF: print the time of each area-build step on standard error
    std::string empty_fill;                // KR_EMPTY_FILL: "solid" fills areas without a wang template white, not air
    bool scene_box = false;                // KR_SCENEBOX: print each generated area's scene rectangle and chunk count
    std::optional<std::string> dump_cave;  // KR_DUMP_CAVE: write each carved cave grid to "<value>_<seed>.pgm"
    bool no_border = false;                // KR_NOBORDER: biome blocks carry no edge-noise flags
    bool no_biome_modifiers = false;       // KR_NO_BIOME_MODIFIERS: leave the biome modifier table empty
    std::string force_mod;                 // KR_FORCEMOD: "BIOME:MODIFIER", the modifier the scripts give that biome
    bool mod_log = false;                  // KR_MODLOG: print the modifier table and failed spawn injections
    bool scene_black_air = false;          // KR_SCENE_BLACK_AIR: black scene pixels in untemplated wang biomes are air
    bool scene_log = false;                // KR_SCENE_LOG: print every scene, marker and scene entity an area takes
    std::optional<int> scene_only;         // KR_SCENE_ONLY: keep only the recorded scene of this number
    std::optional<int> scene_max_id;       // KR_SCENE_MAXID: refuse the recorded scenes numbered above this
    std::optional<int> scene_skip;         // KR_SCENE_SKIP: refuse the recorded scene of this number
    bool no_wang_pass = false;             // KR_NOWANGPASS: wang terrain without its gap-filling pass
};

// Reads every switch from the environment.
WorldSwitches read_world_switches();
// The process's switches, read on first use (the engine's start-up).
WorldSwitches& world_switches();

}  // namespace kr
