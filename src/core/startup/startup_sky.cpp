// The sky pictures, read once through a second archive reader on the same
// archive path, which is closed again right after.
#include "core/loop/engine_state.h"
#include "core/startup/startup_scratch.h"
#include "core/startup/startup_steps.h"
#include "data/wak.h"
#include "sky/sky_atlas.h"
#include "sky/sky_buffer.h"
#include "sky/sky_layout.h"

namespace kr {

void start_sky_atlas(Engine& e, StartupScratch& t) {
    {
        const Wak sky_wak(e.wak_path);
        t.sky = sky_buffer_words(load_sky_textures(sky_wak));
    }
    e.sky.grid_word = t.sky[kSkyBlockWord];
}

}  // namespace kr
