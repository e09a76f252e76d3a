/*
 * Finds which teleporter box holds a point and moves the player through it. Each tick run_portals
 * lowers the cooldown, asks teleporter_at for a target, hands that target to the callback and then
 * sends the portal's script event. Between ticks it relies only on the caller's cooldown, which
 * the callback must restart, or a player still inside a box would jump again on the next tick.
 */
#include "behaviours/teleporters.h"

#include <cstdio>
#include <string>
#include <vector>

#include "behaviours/behaviour_switches.h"
#include "entities/entity_runtime.h"

namespace kr {

namespace {

constexpr int kDebugEvery = 30;
constexpr double kPortalProbeAbove = 4;

// The last component of the list wins when an entity has several; 0 means none.
int last_enabled(EntityRuntime& world, int entity, const char* type) {
    const std::vector<int> list = world.get_components(entity, type, "", false);
    return list.empty() ? 0 : list.back();
}

}  // namespace

// The first match in the world's listing order wins, and the outputs are written only on true.
bool teleporter_at(EntityRuntime& world, double x, double y, double& target_x, double& target_y, int* teleporter) {
    const int frame = world.frame_number();
    for (const int id : world.entities_with_component("TeleportComponent")) {
        if (id == world.player) continue;
        const int teleport = last_enabled(world, id, "TeleportComponent");
        const int hitbox = last_enabled(world, id, "HitboxComponent");
        const EntityRecord& e = *world.find_entity(id);
        if (behaviour_switches().teleport_debug && frame % kDebugEvery == 0 &&
            e.name.find("teleport") != std::string::npos)
            std::printf("frame %d: teleporter %d %s at (%.0f, %.0f): teleport %d hitbox %d, player (%.0f, %.0f)%c",
                        frame, id, e.name.c_str(), e.x, e.y, int(teleport != 0), int(hitbox != 0), x, y, '\n');
        if (!teleport || !hitbox) continue;
        // A missing bound reads as 0, which puts that side of the box on the entity's own
        // position.
        const auto number = [&world](int c, const char* field) { return world.component_number_or(c, field, 0); };
        if (x < e.x + number(hitbox, "aabb_min_x") || x > e.x + number(hitbox, "aabb_max_x") ||
            y < e.y + number(hitbox, "aabb_min_y") || y > e.y + number(hitbox, "aabb_max_y"))
            continue;
        const auto absolute = [&world, teleport](const char* field) {
            return world.component_text_or(teleport, field, "") == "1";
        };
        // Unless its flag is the text "1", an axis is an offset: target.x 100 on an entity at x
        // 500 gives 600, or 100 when absolute.
        target_x = number(teleport, "target.x") + (absolute("target_x_is_absolute_position") ? 0 : e.x);
        target_y = number(teleport, "target.y") + (absolute("target_y_is_absolute_position") ? 0 : e.y);
        if (teleporter) *teleporter = id;
        return true;
    }
    return false;
}

void run_portals(EntityRuntime& world, int& cooldown, double x, double y,
                 const std::function<void(double x, double y)>& teleport) {
    // Lowered before the test, so a cooldown of 1 already allows a portal in this tick.
    if (cooldown > 0) --cooldown;
    if (cooldown > 0) return;
    double to_x = 0, to_y = 0;
    int portal = 0;
    if (!teleporter_at(world, x, y - kPortalProbeAbove, to_x, to_y, &portal)) return;
    if (teleport) teleport(to_x, to_y);
    if (portal == 0) return;
    world.send_script_event(portal, "script_portal_teleport_used", "portal_teleport_used",
                            {LVal::number(world.player), LVal::number(x), LVal::number(y), LVal::number(to_x),
                             LVal::number(to_y)});
}

}  // namespace kr
