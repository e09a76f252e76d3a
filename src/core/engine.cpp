#include "core/engine.h"

#include <cstdio>
#include <memory>

#include "core/game_location.h"
#include "data/wak.h"

namespace kr {

int run_engine(const std::string& wak_path, const RunOptions& options) {
    auto wak = std::make_unique<Wak>(wak_path);
    wak->set_loose_root(game_folder(wak_path));
    std::printf("archive: %zu files, game folder %s\n", wak->entries.size(), wak->loose_root.c_str());

    // The engine stops here for now: no simulation runs and no picture is written.
    std::printf("castprobe: start-up ends after opening the archive; no frames were run\n");
    if (!options.shot.empty()) std::printf("castprobe: no picture written to %s\n", options.shot.c_str());
    return 0;
}

}  // namespace kr
