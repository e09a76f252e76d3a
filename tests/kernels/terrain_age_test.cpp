// The terrain-age plane (cellLayerB) over whole ticks on lavapipe: resting
// cells count their speed steps, moved cells start again, and a plane word
// that names another material restarts.
#include <cstring>

#include "cell_world_fixture.h"
#include "gpu/terrain_age.h"

namespace kr::test {
namespace {

constexpr std::string_view kAgeMaterials = R"(
  <CellData name="air" />
  <CellData name="rock" cell_type="solid" wang_color="ff808080" />
  <CellData name="sand" cell_type="liquid" liquid_sand="1" density="5" liquid_gravity="0.9" wang_color="ffd0b070" />
)";

constexpr uint64_t kPlaneBytes = uint64_t(CellWorld::W) * CellWorld::H * 4;

// The GPU's terrain-age plane.
std::vector<uint32_t> read_age_plane(CellWorld& w) {
    w.g.copy_now(w.g.cellLayerB, 0, w.g.cellsRead, kPlaneBytes, kPlaneBytes);
    VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, w.g.cellsRead.mem, 0, VK_WHOLE_SIZE};
    vkInvalidateMappedMemoryRanges(w.g.dev, 1, &range);
    std::vector<uint32_t> plane(size_t(CellWorld::W) * CellWorld::H);
    std::memcpy(plane.data(), static_cast<const uint8_t*>(w.mapped.cellsReadPtr) + kPlaneBytes, kPlaneBytes);
    return plane;
}

uint32_t at(const std::vector<uint32_t>& plane, int x, int y) { return plane[size_t(y) * CellWorld::W + size_t(x)]; }

TEST(CellWorld, TerrainAgeCountsRestAndRestartsWhatMovedOrChanged) {
    CellWorld w(kAgeMaterials);
    const uint32_t sand = uint32_t(w.material("sand"));
    const uint32_t rock = uint32_t(w.material("rock"));
    w.fill(100, 301, 40, 1, "rock");
    w.fill(100, 300, 40, 1, "sand");  // resting on the rock
    w.fill(300, 100, 1, 1, "sand");   // a grain in the air, far above anything
    w.upload();
    // Three resting cells start with plane words the kernels did not write.
    std::vector<uint32_t> plane(size_t(CellWorld::W) * CellWorld::H, 0);
    plane[size_t(300) * CellWorld::W + 110] = (rock << kTerrainAgeMaterialShift) | 200;  // names another material
    plane[size_t(300) * CellWorld::W + 120] = (sand << kTerrainAgeMaterialShift) | 255;  // saturated
    plane[size_t(300) * CellWorld::W + 130] = (sand << kTerrainAgeMaterialShift) | 250;
    w.g.upload_whole(w.g.cellLayerB, plane.data(), kPlaneBytes);

    w.run_ticks(12);
    plane = read_age_plane(w);
    w.read_back();
    struct Case {
        const char* what;
        int x, y;
        uint32_t expected;
    };
    const Case cases[] = {
        {"sand at rest from a zero word", 105, 300, (sand << 16) | 12},
        {"sand whose word named rock", 110, 300, (sand << 16) | 12},
        {"saturated sand", 120, 300, (sand << 16) | 255},
        {"sand close to saturation", 130, 300, (sand << 16) | 255},
        {"rock under the sand", 105, 301, (rock << 16) | 12},
    };
    for (const Case& c : cases) EXPECT_EQ(at(plane, c.x, c.y), c.expected) << c.what;

    // The falling grain moved this tick: its word restarted and counted once.
    int grain_y = -1;
    for (int y = 100; y < 300 && grain_y < 0; ++y)
        if (w.material_at(300, y) == sand) grain_y = y;
    ASSERT_GT(grain_y, 100);
    EXPECT_EQ(at(plane, 300, grain_y), (sand << 16) | 1);
    // The cell it left counts air.
    EXPECT_EQ(terrain_age_material(at(plane, 300, 100)), 0u);
}

}  // namespace
}  // namespace kr::test
