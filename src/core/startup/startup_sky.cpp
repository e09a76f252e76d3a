// The sky pictures, read once through a second archive reader on the same
// archive path, which is closed again right after.
#include "core/startup/startup_sky.h"

#include "core/loop/engine_state.h"
#include "core/startup/startup_scratch.h"
#include "core/startup/startup_steps.h"
#include "data/wak.h"
#include "ui/sky_atlas.h"
#include "ui/sky_layout.h"

namespace kr {

std::vector<uint32_t> sky_buffer_words(std::vector<uint32_t> atlas) {
    if (atlas.empty()) atlas.assign(kSkyEmptyAtlasWords, 0);
    const uint32_t block = uint32_t(atlas.size());
    atlas[kSkyBlockWord] = block;
    atlas.resize(atlas.size() + kSkyBlockWords, 0);
    return atlas;
}

void start_sky_atlas(Engine& e, StartupScratch& t) {
    {
        const Wak sky_wak(e.wak_path);
        t.sky = sky_buffer_words(load_sky_textures(sky_wak));
    }
    e.sky.grid_word = t.sky[kSkyBlockWord];
}

}  // namespace kr
