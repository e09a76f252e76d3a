#include "core/frame_reads.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "capture/png_writer.h"
#include "core/cell_dumps.h"
#include "core/engine_state.h"
#include "core/last_frame.h"
#include "core/state_hash.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "gpu/vk_check.h"

namespace kr {

namespace {

void wait_for_both_fences(GpuContext& g) {
    VkFence bothF[2] = {g.fence, g.fenceR};
    KR_VK(vkWaitForFences(g.dev, 2, bothF, VK_TRUE, UINT64_MAX));
}

// The presented picture as packed RGB, from the BGRA words of the read-back.
std::vector<uint8_t> picture_rgb(GpuContext& g, int width, int height) {
    const VkDeviceSize pixBytes = kPictureBytes;
    void* p = nullptr;
    KR_VK(vkMapMemory(g.dev, g.readback.mem, 0, pixBytes, 0, &p));
    const uint8_t* bgra = static_cast<const uint8_t*>(p);
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        rgb[3 * i + 0] = bgra[4 * i + 2];
        rgb[3 * i + 1] = bgra[4 * i + 1];
        rgb[3 * i + 2] = bgra[4 * i + 0];
    }
    vkUnmapMemory(g.dev, g.readback.mem);
    return rgb;
}

void print_cell_dumps(const Engine& e) {
    std::vector<std::string> names;
    std::vector<uint32_t> flags;
    for (size_t m = 0; m < e.materials->size(); ++m) {
        names.push_back(e.materials->materials[m].name);
        flags.push_back(e.tables.mat_records[m * kMaterialRecordWords + 1]);
    }
    CellDumpWorld w;
    w.cells = e.sim_frame.cells_read ? static_cast<const uint32_t*>(e.mapped.cellsReadPtr) : nullptr;
    w.origin_x = e.view_x;
    w.origin_y = e.view_y;
    w.names = &names;
    w.flags = &flags;
    std::fputs(column_dump(w, std::getenv("KR_COLUMN")).c_str(), stdout);
    std::fputs(cells_around_dump(w, std::getenv("KR_CELLS")).c_str(), stdout);
    std::fputs(material_histogram_dump(w, std::getenv("KR_MATHIST")).c_str(), stdout);
}

}  // namespace

StateHashSources state_hash_sources(const Engine& e) {
    StateHashSources s;
    s.tick = e.clock.tick;
    s.view_x = e.view_x;
    s.view_y = e.view_y;
    s.cells = e.sim_frame.cells_read ? e.mapped.cellsReadPtr : nullptr;
    s.entities = e.mapped.entReadPtr;
    s.entity_slots = e.entity_slots;
    s.projectiles = e.mapped.fprojReadPtr;
    return s;
}

bool finish_frame_reads(Engine& e) {
    GpuContext& g = *e.g;
    const PictureChoice picture = e.render_frame.picture;
    if (!picture.any()) return false;

    wait_for_both_fences(g);
    print_cell_dumps(e);
    const std::vector<uint8_t> rgb = picture_rgb(g, e.out_w, e.out_h);
    const std::string& shot = e.options.shot;
    if (!picture.last_frame) {
        // A sequence picture that cannot be written is left out; the run goes on.
        write_screenshot_png(sequence_picture_path(shot, e.clock.tick), rgb.data(), e.out_w, e.out_h);
        return false;
    }
    if (!shot.empty() && !write_screenshot_png(shot, rgb.data(), e.out_w, e.out_h))
        throw std::runtime_error("cannot write " + shot);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - e.loop_start).count();
    if (e.profile.on) print_run_profile(e.profile, true, stdout);
    if (e.entity_world)
        for (const std::string& err : e.entity_world->script_errors) std::printf("script error: %s%c", err.c_str(), '\n');
    std::fputs(ran_line(e.clock.tick, e.clock.speed, seconds).c_str(), stdout);
    if (e.options.automated()) state_hash_line("end of run", state_hash_sources(e));
    if (!shot.empty()) std::printf("wrote %s\n", shot.c_str());
    return true;
}

}  // namespace kr
