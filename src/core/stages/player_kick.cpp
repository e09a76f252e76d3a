/*
 * Lands a pending kick once, on its exact tick. It finds the kick point and the aim, pushes rigid
 * bodies, gathers the entities whose boxes meet the kick box, then gives each one knockback,
 * damage and a script event, and last makes the NPCs it reaches drop their items. Positions come
 * from the host records where a live one exists and from the entity's transform otherwise.
 * Velocities changed in a host record are uploaded at once.
 */
#include "core/stages/player_kick.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/field_readers.h"
#include "entities/gpu_slots.h"
#include "physics/rigid_body_table.h"
#include "ui/sprite_hotspots.h"

namespace kr {

namespace {

// These defaults hold for a player without a KickComponent.
struct KickValues {
    double radius = 3;
    double force = 28;
    double max_force = 12;
    bool can_kick = true;
    double knockback = 3;
    double damage = 0.04;
};

// Every KickComponent of the player, enabled or not, in order: the last one wins.
KickValues kick_values(EntityRuntime& world, int player) {
    KickValues v;
    for (const int id : world.get_components(player, "KickComponent", "", true)) {
        const FieldMap& f = world.find_component(id)->fields;
        v.radius = field_number_or(f, "kick_radius", 3);
        v.force = field_number_or(f, "player_kickforce", 28);
        v.max_force = field_number_or(f, "max_force", 12);
        v.can_kick = field_number_or(f, "can_kick", 1) != 0;
        // Knockback and damage fall back to the value so far, while the fields above fall back to
        // constants: a second component without kick_radius sets the radius back to 3 but keeps
        // the first one's knockback.
        v.knockback = field_number_or(f, "kick_knockback", v.knockback);
        v.damage = field_number_or(f, "kick_damage", v.damage);
    }
    return v;
}

struct Box {
    double left, right, top, bottom;
};

// The entity's live record (a slot above 0 within the slots in use); null when it has none.
EntityState* live_record(const KickTargets& t, const EntityRecord& e) {
    // Slot 0 is refused because it holds the player, whose record land_player_kick reads directly.
    if (!t.slots || e.gpu_slot <= 0 || e.gpu_slot >= int(t.slots->live_slots) || e.gpu_slot >= int(kEntitySlots))
        return nullptr;
    return &t.slots->ents[size_t(e.gpu_slot)];
}

// The record's box holds left, right, top and bottom offsets from its position. Without a record
// the box shrinks to a point, which can still be hit.
Box box_of(const EntityState* r, const EntityRecord& e) {
    if (!r) return {e.x, e.x, e.y, e.y};
    return {r->a.x + r->box.x, r->a.x + r->box.y, r->a.y + r->box.z, r->a.y + r->box.w};
}

// The left and top edges of the kick box count as inside, the right and bottom ones do not. For a
// kick at x 100, a target whose right side is at 95.5 is hit, while one whose left side is at
// 104.5 is missed.
bool in_kick_box(const Box& b, double x, double y, double radius) {
    return !(b.left >= x + kKickHalfWidth || b.top >= y + radius || b.right < x - kKickHalfWidth ||
             b.bottom < y - radius);
}

bool is_creature_kind(const EntityState& r) {
    return (r.st.x == int32_t(EntityKind::walker) || r.st.x == int32_t(EntityKind::flyer)) &&
           (r.st.w & ent_flag::freed) == 0;
}

// Eight bytes are the two neighbouring floats just changed, so the rest of the record is not sent.
void upload(KickTargets& t, int slot, size_t offset) { upload_host_ent(*t.slots, slot, offset, 8); }

void kick_target(KickTargets& t, int target, int player, double x, double y, double vx, double vy,
                 const KickValues& v) {
    EntityRuntime& world = t.world;
    EntityRecord* e = world.find_entity(target);
    // Checked again here because the damage or script event of an earlier target may have killed
    // this one.
    if (!e || !e->alive) return;
    if (EntityState* r = live_record(t, *e); r && is_creature_kind(*r)) {
        const int slot = e->gpu_slot;
        // Knockback is per second and the record's velocity per frame at 60 frames a second, so a
        // knockback of 3 adds 0.05. It adds to the motion the creature already has.
        r->a.z += float(vx / 60);
        r->a.w += float(vy / 60);
        upload(t, slot, ent_offset::a + 8);
        if (!world.get_components(target, "DamageModelComponent", "", true).empty() && world.callbacks.inflict_damage)
            world.inflict_damage(target, v.damage, "DAMAGE_MELEE", "$damage_kick", "", vx, vy, player, x, y,
                                 std::hypot(vx, vy));
        // Walkers also get the kick velocity in ex11, set rather than added, so a second kick
        // replaces the first there.
        if (r->st.x == int32_t(EntityKind::walker)) {
            r->ex11.y = float(vx / 60);
            r->ex11.z = float(vy / 60);
            upload(t, slot, ent_offset::ex11 + 4);
        }
    }
    // Sent to every living target, including those with no live record or that are no creature,
    // which get neither knockback nor damage here.
    world.send_script_event(target, "script_kick", "kick", {LVal::number(player)});
}

bool immune_to_kicks(EntityRuntime& world, int npc) {
    for (const int id : world.get_components(npc, "ItemPickUpperComponent", "", true))
        if (world.component_text_or(id, "is_immune_to_kicks", "") == "1") return true;
    return false;
}

void kick_npc_items(KickTargets& t, int tick, int player, double x, double y, double radius, bool log) {
    EntityRuntime& world = t.world;
    std::vector<int> npcs;
    // The ids are copied first so that drop_held_item may change npc_items without breaking the
    // loop over it.
    for (const auto& [npc, held] : t.npc_items)
        if (held.item != 0 && npc != player) npcs.push_back(npc);
    for (const int npc : npcs) {
        EntityRecord* e = world.find_entity(npc);
        const EntityState* r = e ? live_record(t, *e) : nullptr;
        // An NPC without a live record keeps its item, unlike the targets above, which fall back
        // to a point.
        if (!r) continue;
        const Box b = box_of(r, *e);
        const bool hittable = world.has_tag(npc, "hittable");
        if (log)
            std::printf("frame %d: kick at (%.1f, %.1f) r %.1f, npc %d box (%.1f..%.1f, %.1f..%.1f) hittable %d%c",
                        tick, x, y, radius, npc, b.left, b.right, b.top, b.bottom, int(hittable), '\n');
        if (!hittable && !world.has_tag(npc, "kickable")) continue;
        if (!in_kick_box(b, x, y, radius)) continue;
        const bool immune = immune_to_kicks(world, npc);
        if (log) std::printf("frame %d: the kick reaches npc %d%s%c", tick, npc, immune ? " (immune)" : "", '\n');
        if (!immune && t.drop_held_item) t.drop_held_item(npc, r->a.x, r->a.y);
    }
}

}  // namespace

void land_player_kick(int& kick_frame, int tick, const KickAim& aim, KickTargets& t, bool log) {
    EntityRuntime& world = t.world;
    const int player = world.player;
    // The tick must match exactly, so a kick whose tick passes while the player is dead does not
    // land later.
    if (tick != kick_frame || player == 0 || !world.is_alive(player)) return;
    kick_frame = -1;

    const EntityState* me = t.slots ? &t.slots->ents[0] : nullptr;
    const EntityRecord* pe = world.find_entity(player);
    const double px = me ? me->a.x : pe->x;
    const double py = me ? me->a.y : pe->y;
    // Two cells below the player's position, y growing downwards; the "kick_pos" hotspot replaces
    // this when it is found.
    double x = px, y = py + 2;
    if (t.hotspots) {
        HotspotFrame frame;
        if (t.slots) {
            frame.reads.entities = reinterpret_cast<const uint8_t*>(t.slots->ents.data());
            frame.reads.entity_slots = t.slots->live_slots;
        }
        frame.tick = tick;
        double hx = 0, hy = 0;
        if (entity_hotspot_position(*t.hotspots, world, frame, player, "kick_pos", hx, hy)) x = hx, y = hy;
    }
    const KickValues v = kick_values(world, player);

    // Without a usable mouse the kick goes the way the player faces and slightly up.
    double dx = me && me->st.y < 0 ? -1 : 1, dy = -0.2;
    if (aim.mouse_known) {
        // The aim starts 5 cells above the player's position. A mouse within 1 cell of that point
        // gives no clear direction, so the facing stays; this also keeps the length below from
        // being zero.
        const double ax = aim.x - px, ay = aim.y - (py - 5);
        if (std::hypot(ax, ay) > 1) dx = ax, dy = ay;
    }
    const double length = std::hypot(dx, dy);
    dx /= length;
    dy /= length;
    // The pending frame is already cleared, so a kick that is not allowed is used up rather than
    // delayed.
    if (!v.can_kick) return;

    if (t.bodies && t.bodies->count && *t.bodies->count > 0)
        t.bodies->push_in_box(x, y, v.radius, dx * v.force, dy * v.force, v.max_force);

    // A set, so an entity with both tags is kicked once. Targets are gathered before any is
    // kicked, so scripts run by a kick cannot disturb the search.
    std::set<int> targets;
    for (const char* tag : {"hittable", "kickable"})
        for (const int id : world.entities_with_tag(tag)) {
            if (id == player || targets.count(id)) continue;
            const EntityRecord* e = world.find_entity(id);
            // Children of other entities are left out; only root entities are kicked.
            if (!e || !e->alive || e->parent != 0) continue;
            if (in_kick_box(box_of(live_record(t, *e), *e), x, y, v.radius)) targets.insert(id);
        }

    const double vx = dx * v.knockback;
    double vy = dy * v.knockback;
    // Knockback always ends up pointing upwards by at least 0.5. Straight down, 3 becomes -3; a
    // flat kick gives 0 and then -0.5; a weak upward -0.3 turns to 0.3 and then to -0.5.
    if (vy > -0.5) vy = -vy;
    if (vy > -0.5) vy = -0.5;
    if (log)
        std::printf("frame %d: kick at (%.1f, %.1f) aim (%.2f, %.2f): %zu entities%c", tick, x, y, dx, dy,
                    targets.size(), '\n');
    for (const int id : targets) kick_target(t, id, player, x, y, vx, vy, v);
    kick_npc_items(t, tick, player, x, y, v.radius, log);
}

}  // namespace kr
