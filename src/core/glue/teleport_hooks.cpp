/*
 * Gives the teleport effects their view of the world and the core its probe and pixel-scene
 * callbacks. Both core callbacks are installed first and need no entities; the TeleportTarget is
 * made only when the entity world and its GPU slots exist. Its probe goes back through the core
 * callback, so both take the same path to the GPU.
 */
#include "core/glue/teleport_hooks.h"

#include <memory>

#include "audio/sounds/audio_state.h"
#include "behaviours/teleport_effects.h"
#include "core/loop/core_callbacks.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/world_state.h"
#include "entities/entity_switches.h"
#include "gpu/gpu_buffers.h"
#include "gpu/gpu_context.h"
#include "world/biome_map.h"

namespace kr {

namespace {

// The closures look up the region table and the generator on each call, so ones made later are
// found. Until then the mask reads as unset, and scenes and biome are null.
TeleportWorld teleport_world(WorldState& w) {
    return {.mask_set = [&w](int tx, int ty) {
                return w.store.region_table && world_mask_test(*w.store.region_table, tx, ty);
            },
            .scenes_of = [&w](int tx, int ty) -> const std::vector<SceneRect>* {
                if (!w.area_gen) return nullptr;
                const Area* a = w.area_gen->area(tx, ty);
                return a ? &a->scene_rects : nullptr;
            },
            .biome_at = [&w](double x, double y) -> const BiomeInfo* {
                return w.area_gen ? biome_at_position(w.area_gen->biome_map(), x, y) : nullptr;
            }};
}

}  // namespace

void attach_teleport_hooks(const TeleportSources& s, CoreCallbacks& callbacks) {
    WorldState& world = s.world;
    const TeleportWorld land = teleport_world(world);
    callbacks.box_touches_partial_pixel_scene = [land](double x0, double y0, double x1, double y1) {
        return box_touches_partial_pixel_scene(land, x0, y0, x1, y1);
    };
    // The probe pointer is copied here, so the buffer must be mapped by now. The references bind
    // to the objects behind s rather than to s, which may therefore be a temporary.
    callbacks.probe_cells = [&g = s.g, ptr = s.mapped.probePtr, &pc = s.frame_pc,
                             &store = world.store](std::vector<CellProbe>& probes) {
        const StoredCellLookup stored = [&store](int32_t x, int32_t y, uint32_t& cell) {
            const int32_t word = chunk_cell_at(store.chunks, x, y);
            // A cell the store doesn't have returns false and leaves the output untouched.
            if (word == kNoStoredCell) return false;
            cell = uint32_t(word);
            return true;
        };
        return probe_cells(ptr, g.kernel(KernelId::terrain), g, pc, stored, probes);
    };
    EntityWorldState& ent = s.entities;
    if (!ent.world || !ent.gpu_slots) return;
    // The probe closure reads callbacks.probe_cells when called, so a replacement takes effect;
    // callbacks must outlive the target.
    ent.teleports = std::make_unique<TeleportTarget>(TeleportTarget{
        .slots = *ent.gpu_slots,
        .materials = s.materials,
        .blocks = ent.teleport_blocks,
        .rng = ent.teleport_rng,
        .land = land,
        .probe = [&callbacks](std::vector<CellProbe>& probes) { return callbacks.probe_cells(probes); },
        .teleport_player = [&world, player = s.player](double x, double y) { teleport_player(world, player, x, y); },
        .play_event = {},
        .log = entity_switches().script_log,
    });
    // Without audio play_event keeps the empty function given above.
    if (s.audio)
        ent.teleports->play_event = [&client = s.audio->client](const std::string& event, double x, double y) {
            client.play_event(event, float(x), float(y), 1.0f);
        };
}

}  // namespace kr
