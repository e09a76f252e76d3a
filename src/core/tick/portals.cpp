// From the tenth tick on: the temple checkers of collapsed temples go, the
// material area checkers count their boxes, and a portal under the player
// takes it to its target once the portal cooldown has run out.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "behaviours/area_checkers.h"
#include "behaviours/teleporters.h"
#include "core/loop/core_callbacks.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/mod_state.h"
#include "core/loop/world_state.h"
#include "core/stages/world_streaming.h"
#include "core/startup/core_switches.h"
#include "core/startup/run_options.h"
#include "core/tick/tick_passes.h"
#include "entities/entity_runtime.h"
#include "gpu/ctrl_record.h"
#include "lua/lua_host.h"
#include "lua/shared_state.h"
#include "world/biome_modifiers.h"

namespace kr {

namespace {

constexpr int kFirstTick = 10;
constexpr int kPortalLogEvery = 60;

void kill_collapsed_temple_checkers(EntityWorldState& ent) {
    EntityRuntime& world = *ent.world;
    const std::lock_guard lock(shared_state_mutex());
    const std::map<std::string, std::string>& globals =
        shared_globals ? *shared_globals : ent.lua->run_state.globals;
    for (const int id : world.entities_with_tag("temple_areachecker"))
        if (const EntityRecord* r = world.find_entity(id); r && temple_state_at(r->x, r->y, globals))
            world.kill_entity(id);
}

void log_portals(EntityRuntime& world, int tick) {
    for (const int id : world.entities_with_file_matching("teleport_liquid_powered")) {
        const EntityRecord* r = world.find_entity(id);
        if (!r) continue;
        const std::vector<int> teleports = world.get_components(id, "TeleportComponent", "", true);
        const bool enabled = !teleports.empty() && world.is_component_enabled(teleports.front());
        std::printf("frame %d: portal at (%.0f, %.0f) teleport %s%c", tick, r->x, r->y, enabled ? "enabled" : "closed",
                    '\n');
    }
}

}  // namespace

void portals_pass(TickContext& t) {
    EntityWorldState& ent = t.entities;
    const int tick = t.frame.clock.tick;
    if (!ent.world || !ent.player_present || tick <= kFirstTick) return;
    EntityRuntime& world = *ent.world;
    if (t.mods && t.mods->host && ent.lua) kill_collapsed_temple_checkers(ent);
    // No box is free of partly loaded pixel scenes until the scenes can tell.
    const BoxAllowed free_of_pixel_scenes = [](double, double, double, double) { return false; };
    run_material_area_checkers(world, t.callbacks ? t.callbacks->count_area_materials : AreaCount{},
                               free_of_pixel_scenes);
    if (core_switches().portals && t.options.automated() && tick % kPortalLogEvery == 0) log_portals(world, tick);
    run_portals(world, t.world.portal_cooldown, t.ctrl[kCtrlPlayerX], t.ctrl[kCtrlPlayerY],
                [&t, &world](double x, double y) { teleport_player(t.world, {t.view, t.frame.sim, t.ctrl, &world}, x, y); });
}

}  // namespace kr
