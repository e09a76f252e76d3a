// A tick of the biome work: colour grading into the last 16 bytes of
// matTables, the biome trackers and, every 61st frame, the player's message on
// entering a biome.
#include "world/biome_tick.h"

#include "gpu/gpu_context.h"
#include "gpu/gpu_write.h"
#include "lua/lua_host.h"
#include "world/biome_map.h"

namespace kr {

namespace {

constexpr int kPlayerBiomeEvery = 61;
constexpr uint64_t kGradingBytes = 16;

void write_color_grading(GpuWriteContext& upload, const BiomeTickState& state) {
    GpuContext* g = upload.g;
    if (!g || g->matTables.size < kGradingBytes) return;
    gpu_write(upload, g->matTables, g->matTables.size - kGradingBytes, state.color_grading.data(), kGradingBytes);
}

}  // namespace

void run_biome_tick(BiomeTickState& state, const BiomeMap* map, EntityRuntime* world, LuaHost* lua,
                    const ReadBacks& reads, const BiomeTickFrame& frame, GpuWriteContext& upload) {
    const BiomeLookup biome_at = [map](double x, double y) { return map ? biome_at_position(*map, x, y) : nullptr; };

    const BiomeInfo* under_view = biome_at(frame.view_centre_x, frame.view_centre_y);
    if (step_color_grading(state, under_view)) write_color_grading(upload, state);

    if (!world) return;
    run_biome_trackers(*world, reads, biome_at, frame.frame, frame.script_log);

    if (!frame.player_present || frame.frame % kPlayerBiomeEvery != 0) return;
    BiomeMessageServices services;
    if (lua) services.translate = [lua](const std::string& key) { return lua->translate(key); };
    services.play_event = frame.play_event;
    player_biome_message(state, *world, biome_at(frame.player_x, frame.player_y), frame.player_x, frame.player_y,
                         services);
}

}  // namespace kr
