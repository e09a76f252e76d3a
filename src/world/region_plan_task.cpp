/*
 * Connects region streaming to the area generator and the pool residency. Planning needs only the
 * generator and can run on a worker, while packing also takes the residency and is handed back as
 * a separate step. At start-up attach_generator comes first, because start_region and
 * start_streaming use the residency pointer it sets.
 */
#include "world/region_plan_task.h"

#include <future>

#include "world/area_generator.h"

namespace kr {

namespace {

constexpr int32_t kRegionRadius = 1;
constexpr int32_t kPrefetchRings = 3;

RegionData pack_plan(const AreaGenerator& gen, const RegionPlan& plan, PoolResidency& residency) {
    RegionData data;
    gen.pack_region(data, plan, residency);
    return data;
}

}  // namespace

RegionPlan plan_region_task(AreaGenerator& gen, int tile_x, int tile_y, int dir_x, int dir_y) {
    RegionPlan plan;
    gen.plan_region(plan, tile_x, tile_y, kRegionRadius);
    gen.prefetch_rings(tile_x, tile_y, kPrefetchRings);
    const auto ahead = tiles_ahead(tile_x, tile_y, dir_x, dir_y);
    if (!ahead.empty()) gen.build_parallel(ahead);
    return plan;
}

void attach_generator(RegionStreaming& s, AreaGenerator& gen, PoolResidency& residency) {
    s.residency = &residency;
    s.start_plan = [&gen, &residency](int tx, int ty, int dx, int dy) {
        // The async policy forces a separate thread instead of a deferred call. The returned
        // function owns its plan and packs only when called, so the worker never touches the
        // residency.
        return std::async(std::launch::async, [&gen, &residency, tx, ty, dx, dy]() -> PackRegion {
            RegionPlan plan = plan_region_task(gen, tx, ty, dx, dy);
            return [&gen, &residency, plan = std::move(plan)] { return pack_plan(gen, plan, residency); };
        });
    };
    s.prefetch_rings = [&gen](int tx, int ty) { gen.prefetch_rings(tx, ty, kPrefetchRings); };
}

RegionData start_region(RegionStreaming& s, AreaGenerator& gen, int tile_x, int tile_y) {
    RegionPlan plan;
    gen.plan_region(plan, tile_x, tile_y, kRegionRadius);
    RegionData data = pack_plan(gen, plan, *s.residency);
    s.current_table = data.words;
    s.current_keys = data.keys;
    // The look-ahead tile starts equal to the current one.
    s.current_tile[0] = s.lookahead_tile[0] = tile_x;
    s.current_tile[1] = s.lookahead_tile[1] = tile_y;
    return data;
}

void start_streaming(RegionStreaming& s) {
    // Showing the pass puts holds on its ranges, which keep them resident after the next pass
    // clears the used marks.
    s.residency->show_latest_pass();
    prefetch_areas_async(s, s.current_tile[0], s.current_tile[1]);
    flush_area_uploads(s.residency, kAllAreaUploads, s.upload_areas);
    s.residency->evict_unused();
}

TeleportHooks teleport_hooks(AreaGenerator& gen, PoolResidency& residency) {
    TeleportHooks hooks;
    // Leaves out the rings and the tiles ahead, so a teleport waits only for its own region.
    hooks.plan_and_pack = [&gen, &residency](int tx, int ty) {
        RegionPlan plan;
        gen.plan_region(plan, tx, ty, kRegionRadius);
        return pack_plan(gen, plan, residency);
    };
    return hooks;
}

}  // namespace kr
