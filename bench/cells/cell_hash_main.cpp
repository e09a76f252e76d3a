// kr_cells_hash [ticks]: runs whole ticks from the fixed start windows of
// cell_hash_scenes.h and prints a hash of every cell word, ext word and both
// cell layers afterwards, one line per window, each beside the committed
// reference for that tick count (cell_hash_reference.h) when there is one.
// Exits 1 when a window differs from its reference.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "cell_hash_reference.h"

int main(int argc, char** argv) {
    using namespace kr::test;
    const int ticks = argc > 1 ? std::atoi(argv[1]) : kHashBenchTicks;
    if (ticks <= 0) {
        std::fprintf(stderr, "usage: kr_cells_hash [ticks > 0]\n");
        return 2;
    }
    bool differs = false;
    try {
        for (const HashScene& scene : kHashScenes) {
            const CellHashes h = run_hash_scene(scene, ticks);
            const CellHashes* ref = reference_hashes(scene.name, ticks);
            const char* verdict = !ref ? "no reference" : *ref == h ? "as the reference" : "DIFFERS from the reference";
            differs = differs || (ref && !(*ref == h));
            std::printf("%-5s ticks %d cells %016llx ext %016llx layerA %016llx layerB %016llx  %s\n",
                        std::string(scene.name).c_str(), ticks, (unsigned long long)h.cells, (unsigned long long)h.ext,
                        (unsigned long long)h.layer_a, (unsigned long long)h.layer_b, verdict);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kr_cells_hash: %s\n", e.what());
        return 1;
    }
    return differs ? 1 : 0;
}
