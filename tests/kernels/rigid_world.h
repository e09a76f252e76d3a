#pragma once
// RigidWorld: an EntityWorld with rigid bodies filed through an unattached
// RigidBodyTable over the mapped rigid buffers, their shapes sent to the
// kernels' copy, ticks through the engine's simulation recording.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "entity_world.h"
#include "physics/rigid_body_table.h"
#include "physics/rigid_shape.h"

namespace kr::test {

constexpr std::string_view kRigidMaterials = R"(
  <CellData name="air" />
  <CellData name="rock" cell_type="solid" wang_color="ff808080" />
  <CellData name="sand" cell_type="liquid" liquid_sand="1" density="5" liquid_gravity="0.9" wang_color="ffd0b070" />
  <CellData name="wood" cell_type="solid" burnable="1" fire_hp="50" wang_color="ff804020" />
)";

constexpr uint32_t kOpaque = 0xFF000000u;

class RigidWorld : public EntityWorld {
public:
    RigidWorld() : EntityWorld(kRigidMaterials) { table.bind(mapped.rigidHostPtr, mapped.rigidShapesPtr); }

    // A body of the w x h image (rows of '#' solid, '.' empty) whose origin,
    // pivot (px, py) in mask pixels, lies at (x, y); returns its record.
    int add_body(const std::vector<std::string>& rows, int owner, double px, double py, double x, double y) {
        const int h = int(rows.size()), w = int(rows[0].size());
        std::vector<uint32_t> argb(size_t(w) * h, 0);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (rows[size_t(r)][size_t(c)] == '#') argb[size_t(r) * w + c] = kOpaque;
        shapes.push_back(make_rigid_shape(argb.data(), w, h));
        const int shape = table.add_shape(*shapes.back());
        g.upload(g.rigidShapesGpu, 0, table.words, table.shape_words * 4);
        return table.add_body(shape, owner, px, py, x, y);
    }

    void run(int ticks) {
        inputs.rigid_count = uint32_t(*table.count);
        run_ticks(ticks, ticks);
    }

    // The GPU's copy of buffer src, through the host-visible cellsRead.
    std::vector<uint32_t> read_words(GpuBuffer& src, uint64_t bytes) {
        g.copy_now(src, 0, g.cellsRead, 0, bytes);
        VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, g.cellsRead.mem, 0, VK_WHOLE_SIZE};
        vkInvalidateMappedMemoryRanges(g.dev, 1, &range);
        std::vector<uint32_t> words(bytes / 4);
        std::memcpy(words.data(), mapped.cellsReadPtr, bytes);
        return words;
    }

    EntityState ent(int slot) {
        const std::vector<uint32_t> w = read_words(g.ents, uint64_t(slot + 1) * kEntRecordBytes);
        EntityState e;
        std::memcpy(&e, reinterpret_cast<const uint8_t*>(w.data()) + size_t(slot) * kEntRecordBytes, sizeof e);
        return e;
    }

    RigidBodyTable table;
    std::vector<std::shared_ptr<RigidShape>> shapes;
};

inline std::vector<std::string> full_block(int w, int h) {
    return std::vector<std::string>(size_t(h), std::string(size_t(w), '#'));
}

}  // namespace kr::test
