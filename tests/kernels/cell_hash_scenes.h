#pragma once
// The start windows whose cells are hashed after whole ticks, and the hash of
// every cell word, ext word and both cell layers. The kernels decide
// everything by position, pass, frame and seed, so a change that only makes
// them faster leaves every hash as it was (cell_hash_reference.h).
//
// Windows: "bench" (the dense sand-and-water start window of the cell bench),
// the arena's "mix" and "fire" scenes with the demo game's materials (the fire
// scene gets a strip of fire over its oil so burning, smoke and heat have work
// to do), and "still": the arena's frame with settled sand and soil, still
// water and oil and static blocks, mostly rock and air like a demo window,
// with one heap of sand that falls, slides down the slope and comes to rest.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cell_world_fixture.h"
#include "world/arena.h"

namespace kr::test {

inline constexpr std::string_view kBenchMaterials = R"(
  <CellData name="air" />
  <CellData name="rock" cell_type="solid" />
  <CellData name="sand" cell_type="liquid" liquid_sand="1" density="5" liquid_gravity="0.9" />
  <CellData name="water" cell_type="liquid" density="2" liquid_viscosity="40" />
)";

// Dense: sand over water over sand, a rock floor, a little air to move into.
inline void paint_bench_window(CellWorld& w) {
    w.fill_random(0, 0, CellWorld::W, CellWorld::H / 2, {"sand", "sand", "water", "air"}, 1);
    w.fill_random(0, CellWorld::H / 2, CellWorld::W, CellWorld::H / 2, {"water", "water", "sand"}, 2);
    w.fill(0, CellWorld::H - 4, CellWorld::W, 4, "rock");
}

// The demo game's materials file without its <Materials> element.
inline std::string demo_materials() {
    Wak wak(std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak");
    std::vector<uint8_t> bytes;
    if (!wak.read("data/materials.xml", bytes)) throw std::runtime_error("data/materials.xml not in the demo archive");
    std::string xml(bytes.begin(), bytes.end());
    const size_t open = xml.find("<Materials>"), close = xml.rfind("</Materials>");
    if (open == std::string::npos || close == std::string::npos)
        throw std::runtime_error("no <Materials> element in data/materials.xml");
    return xml.substr(open + 11, close - open - 11);
}

inline void paint_fire_window(CellWorld& w) {
    w.cells = build_arena(w.table, "fire");
    w.fill(250, 266, 76, 3, "fire");
}

inline void paint_still_window(CellWorld& w) {
    // Any scene name the arena does not know gives its frame: walls, floor,
    // a slope from (120, 120) down to (299, 179) and a basin at x 400 to 559.
    w.cells = build_arena(w.table, "still");
    w.fill(4, 536, 1016, 30, "soil");
    w.fill(4, 516, 1016, 20, "sand");
    w.fill(404, 284, 152, 16, "water");
    w.fill(404, 278, 152, 6, "oil");
    w.fill(620, 496, 40, 20, "gold");
    w.fill(700, 500, 60, 16, "glass");
    w.fill(800, 440, 120, 6, "wood_static");
    w.fill(810, 430, 100, 10, "coal");
    w.fill(140, 80, 24, 24, "sand");
}

struct HashScene {
    std::string_view name;
    bool demo;  // the demo game's materials, else the bench's
    void (*paint)(CellWorld&);
};

inline constexpr HashScene kHashScenes[] = {
    {"bench", false, paint_bench_window},
    {"mix", true, [](CellWorld& w) { w.cells = build_arena(w.table, "mix"); }},
    {"fire", true, paint_fire_window},
    {"still", true, paint_still_window},
};

struct CellHashes {
    uint64_t cells = 0, ext = 0, layer_a = 0, layer_b = 0;
    friend bool operator==(const CellHashes&, const CellHashes&) = default;
};

inline uint64_t fnv1a(const void* data, size_t bytes, uint64_t h = 0xCBF29CE484222325ull) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

// Hash of `bytes` of a GPU buffer, read through the cell readback buffer.
inline uint64_t hash_buffer(CellWorld& w, GpuBuffer& b, uint64_t bytes) {
    w.g.copy_now(b, 0, w.g.cellsRead, 0, bytes);
    VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, w.g.cellsRead.mem, 0, VK_WHOLE_SIZE};
    vkInvalidateMappedMemoryRanges(w.g.dev, 1, &range);
    return fnv1a(w.mapped.cellsReadPtr, bytes);
}

inline std::string scene_materials(const HashScene& scene) {
    return scene.demo ? demo_materials() : std::string(kBenchMaterials);
}

// Paints the scene into the world's window and uploads it, with distinct
// layer words, so a swap that forgets a layer shows in its hash.
inline void start_hash_scene(CellWorld& w, const HashScene& scene) {
    scene.paint(w);
    w.upload();
    std::vector<uint32_t> layer(w.cells.size());
    for (size_t i = 0; i < layer.size(); ++i) layer[i] = uint32_t(i) * 2654435761u;
    w.g.upload_whole(w.g.cellLayerA, layer.data(), layer.size() * 4);
    for (uint32_t& v : layer) v = ~v;
    w.g.upload_whole(w.g.cellLayerB, layer.data(), layer.size() * 4);
}

// The hashes of what the kernels left in the window.
inline CellHashes hash_window(CellWorld& w) {
    const uint64_t cell_bytes = w.cells.size() * 4;
    return {hash_buffer(w, w.g.cells, cell_bytes), hash_buffer(w, w.g.cellsExt, 2 * cell_bytes),
            hash_buffer(w, w.g.cellLayerA, cell_bytes), hash_buffer(w, w.g.cellLayerB, cell_bytes)};
}

// Paints the scene in a fresh CellWorld, runs `ticks` whole ticks (ten per
// submit) and hashes what the kernels left.
inline CellHashes run_hash_scene(const HashScene& scene, int ticks) {
    CellWorld w(scene_materials(scene));
    start_hash_scene(w, scene);
    w.run_ticks(ticks, 10);
    return hash_window(w);
}

}  // namespace kr::test
