#pragma once
// What the status effects keep for one entity: the materials on its sprite
// pixels and their levels, the stain and ingestion amounts by status, and the
// cooldowns that keep a removed stain off for a while.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace kr {

struct EntityStatusState {
    std::map<int, float> material_levels;               // per material, the mean coverage of the pixels
    std::map<int, std::vector<float>> pixel_coverage;   // per material, per sprite pixel: 0..1
    std::map<std::string, float> stains;                // per status, rebuilt by every stain update
    std::map<std::string, float> ingestion;             // per status, in frames; less 1/60 at every sync
    std::map<std::string, float> previous_stains;       // per status, the stain the last sync saw
    std::map<std::string, int> stain_cooldown;          // per status, stain updates left without staining
    int last_update_frame = 0;
    size_t pixel_count = 0;                             // pixels of the last stain update
};

}  // namespace kr
