// The tick's biome passes: colour grading into the last 16 bytes of
// matTables, the biome trackers and, every 61st frame, the player's message on
// entering a biome. The polymorph and teleport upkeep of the same section
// follow once the polymorph effects exist.
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/tick/biome_passes.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "gpu/ctrl_record.h"
#include "gpu/gpu_context.h"
#include "gpu/gpu_write.h"
#include "lua/lua_host.h"
#include "world/biome_map.h"

namespace kr {

namespace {

constexpr int kPlayerBiomeEvery = 61;
constexpr double kViewCentreX = 512, kViewCentreY = 288;
constexpr uint64_t kGradingBytes = 16;

void write_color_grading(FrameUploads& uploads, const BiomeTickState& state) {
    GpuContext* g = uploads.context.g;
    if (!g || g->matTables.size < kGradingBytes) return;
    gpu_write(uploads.context, g->matTables, g->matTables.size - kGradingBytes, state.color_grading.data(),
              kGradingBytes);
}

}  // namespace

void biome_pass(TickContext& tick) {
    BiomeTickState& state = tick.world.biome;
    const BiomeMap* map = tick.world.area_gen ? &tick.world.area_gen->biome_map() : nullptr;
    const BiomeLookup biome_at = [map](double x, double y) { return map ? biome_at_position(*map, x, y) : nullptr; };

    const BiomeInfo* under_view = biome_at(tick.view.view_x + kViewCentreX, tick.view.view_y + kViewCentreY);
    if (step_color_grading(state, under_view)) write_color_grading(tick.frame.uploads, state);

    EntityRuntime* world = tick.entities.world.get();
    if (!world) return;
    const int frame = tick.frame.clock.tick;
    run_biome_trackers(*world, tick.reads, biome_at, frame, entity_switches().script_log);

    if (!tick.entities.player_present || frame % kPlayerBiomeEvery != 0) return;
    const float x = tick.ctrl[kCtrlPlayerX], y = tick.ctrl[kCtrlPlayerY];
    BiomeMessageServices services;
    if (LuaHost* lua = tick.entities.lua.get())
        services.translate = [lua](const std::string& key) { return lua->translate(key); };
    // play_event stays empty until the engine holds an audio client.
    player_biome_message(state, *world, biome_at(x, y), x, y, services);
}

}  // namespace kr
