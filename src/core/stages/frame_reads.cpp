/*
 * Finishes a frame whose render chose a picture: it prints the cell dumps, fetches the pixels and
 * writes them as a PNG. A sequence picture ends there and the run goes on. The last frame also
 * prints the profile, script errors, run time and state hash, and returns true to end the loop.
 * The dumps and the hash read the cells already held in ReadBacks, so the read-backs must be
 * complete before the call.
 */
#include "core/stages/frame_reads.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "capture/png_writer.h"
#include "core/diagnostics/cell_dumps.h"
#include "core/diagnostics/run_profile.h"
#include "core/loop/frame_state.h"
#include "core/loop/material_state.h"
#include "core/loop/view_state.h"
#include "core/stages/last_frame.h"
#include "core/startup/run_options.h"
#include "data/material_gpu.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "gpu/read_backs.h"
#include "platform/file_replace.h"

namespace kr {

namespace {

void print_cell_dumps(const ViewState& view, const FrameReadSources& src) {
    const MaterialTable& table = *src.materials.table;
    std::vector<std::string> names;
    std::vector<uint32_t> flags;
    // The GPU records are one flat word array, so material m's flags are word 1 of its record, at
    // m * kMaterialRecordWords + 1. Names and flags stay parallel, both indexed by material.
    for (size_t m = 0; m < table.size(); ++m) {
        names.push_back(table.materials[m].name);
        flags.push_back(src.materials.gpu_records[m * kMaterialRecordWords + 1]);
    }
    // The dump world only points at the two local vectors, so it must not outlive this function.
    CellDumpWorld w;
    w.cells = src.reads.cells_if_read();
    w.origin_x = view.view_x;
    w.origin_y = view.view_y;
    w.names = &names;
    w.flags = &flags;
    std::fputs(column_dump(w, src.column).c_str(), stdout);
    std::fputs(cells_around_dump(w, src.cells).c_str(), stdout);
    std::fputs(material_histogram_dump(w, src.histogram).c_str(), stdout);
}

}  // namespace

// Leaves time_of_day at its default; a caller that wants it in the hash sets it afterwards, as the
// end of the run does.
StateHashSources state_hash_sources(int tick, const ViewState& view, const ReadBacks& reads) {
    StateHashSources s;
    s.tick = tick;
    s.view_x = view.view_x;
    s.view_y = view.view_y;
    s.cells = reads.cells_if_read();
    s.entities = reads.entities;
    s.entity_slots = reads.entity_slots;
    s.projectiles = reads.projectiles_read();
    return s;
}

bool finish_frame_reads(const FrameState& frame, const ViewState& view, const FrameReadSources& src,
                        const PictureReader& read_picture) {
    const PictureChoice picture = frame.render.picture;
    if (!picture.any()) return false;

    print_cell_dumps(view, src);
    // Read for the last frame even when no shot path is set.
    const std::vector<uint8_t> rgb = read_picture();
    const std::string& shot = src.options.shot;
    const int tick = frame.clock.tick;
    if (!picture.last_frame) {
        // A sequence picture that cannot be written is left out; the run goes on.
        const std::string path = sequence_picture_path(shot, tick);
        const FileWrite w = write_screenshot_png(path, rgb.data(), view.out_w, view.out_h);
        if (!w) std::fprintf(stderr, "%s\n", write_failure_line("picture", path, w).c_str());
        return false;
    }
    // The run's own picture not written fails the run.
    if (!shot.empty())
        if (const FileWrite w = write_screenshot_png(shot, rgb.data(), view.out_w, view.out_h); !w)
            throw std::runtime_error(write_failure_line("picture", shot, w));
    // Taken after the PNG is written, so the reported seconds include reading and saving the
    // picture.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - frame.loop_start).count();
    if (src.profile.on) print_run_profile(src.profile, true, stdout);
    if (src.entities)
        for (const std::string& err : src.entities->script_errors) std::printf("script error: %s%c", err.c_str(), '\n');
    std::fputs(ran_line(tick, frame.clock.speed, seconds).c_str(), stdout);
    if (src.options.automated()) {
        StateHashSources state = state_hash_sources(tick, view, src.reads);
        state.time_of_day = src.time_of_day;
        state_hash_line("end of run", state);
    }
    // Reached only after a successful write, since a failed one has thrown above.
    if (!shot.empty()) std::printf("wrote %s\n", shot.c_str());
    return true;
}

}  // namespace kr
