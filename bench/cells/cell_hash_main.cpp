// kr_cells_hash [ticks]: runs whole ticks from fixed start windows and prints
// a hash of every cell word, ext word and both cell layers afterwards, one
// line per window. The kernels decide everything by position, pass, frame and
// seed, so a change that only makes them faster leaves every line as it was.
//
// Windows: "bench" (the start window of kr_cells_bench), and the arena's "mix"
// and "fire" scenes with the demo game's materials; the fire scene gets a
// strip of fire over its oil so burning, smoke and heat have work to do.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_window.h"
#include "world/arena.h"

namespace {

using namespace kr;
using kr::test::CellWorld;

uint64_t fnv1a(const void* data, size_t bytes, uint64_t h = 0xCBF29CE484222325ull) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

// The demo game's materials file without its <Materials> element.
std::string demo_materials() {
    Wak wak(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak");
    std::vector<uint8_t> bytes;
    if (!wak.read("data/materials.xml", bytes))
        throw std::runtime_error("kr_cells_hash: data/materials.xml not in the demo archive");
    std::string xml(bytes.begin(), bytes.end());
    const size_t open = xml.find("<Materials>"), close = xml.rfind("</Materials>");
    if (open == std::string::npos || close == std::string::npos)
        throw std::runtime_error("kr_cells_hash: no <Materials> element in data/materials.xml");
    return xml.substr(open + 11, close - open - 11);
}

// Hash of `bytes` of a GPU buffer, read through the cell readback buffer.
uint64_t hash_buffer(CellWorld& w, GpuBuffer& b, uint64_t bytes) {
    w.g.copy_now(b, 0, w.g.cellsRead, 0, bytes);
    VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, w.g.cellsRead.mem, 0, VK_WHOLE_SIZE};
    vkInvalidateMappedMemoryRanges(w.g.dev, 1, &range);
    return fnv1a(w.mapped.cellsReadPtr, bytes);
}

void run(const char* name, CellWorld& w, int ticks) {
    w.upload();
    // Distinct layer words, so a swap that forgets a layer shows in its hash.
    std::vector<uint32_t> layer(w.cells.size());
    for (size_t i = 0; i < layer.size(); ++i) layer[i] = uint32_t(i) * 2654435761u;
    w.g.upload_whole(w.g.cellLayerA, layer.data(), layer.size() * 4);
    for (uint32_t& v : layer) v = ~v;
    w.g.upload_whole(w.g.cellLayerB, layer.data(), layer.size() * 4);
    w.run_ticks(ticks, 10);
    const uint64_t cell_bytes = w.cells.size() * 4;
    const uint64_t hc = hash_buffer(w, w.g.cells, cell_bytes);
    const uint64_t he = hash_buffer(w, w.g.cellsExt, 2 * cell_bytes);
    const uint64_t ha = hash_buffer(w, w.g.cellLayerA, cell_bytes);
    const uint64_t hb = hash_buffer(w, w.g.cellLayerB, cell_bytes);
    std::printf("%-5s ticks %d cells %016llx ext %016llx layerA %016llx layerB %016llx\n", name, ticks,
                (unsigned long long)hc, (unsigned long long)he, (unsigned long long)ha, (unsigned long long)hb);
}

}  // namespace

int main(int argc, char** argv) {
    const int ticks = argc > 1 ? std::atoi(argv[1]) : 20;
    if (ticks <= 0) {
        std::fprintf(stderr, "usage: kr_cells_hash [ticks > 0]\n");
        return 2;
    }
    try {
        {
            CellWorld w(bench::kBenchMaterials);
            bench::paint_bench_window(w);
            run("bench", w, ticks);
        }
        const std::string materials = demo_materials();
        {
            CellWorld w(materials);
            w.cells = build_arena(w.table, "mix");
            run("mix", w, ticks);
        }
        {
            CellWorld w(materials);
            w.cells = build_arena(w.table, "fire");
            w.fill(250, 266, 76, 3, "fire");
            run("fire", w, ticks);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kr_cells_hash: %s\n", e.what());
        return 1;
    }
    return 0;
}
