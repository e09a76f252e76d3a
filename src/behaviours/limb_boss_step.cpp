/*
 * Runs one tick of the limb bosses, going through the table's limb groups by boss slot. A dead
 * boss has its segments and chains hidden, one outside the window is left as it is, and the rest
 * take a turn. A turn shares one LimbBossTurn: the goal leads to the move, which sets t.pos, and
 * writing the body, eating and driving the limbs all work from that position, so the move must
 * precede them. What lasts between ticks is kept per entity in creatures.limb_bosses. Changes to
 * slot records are followed by an upload of the changed bytes.
 */
#include "behaviours/limb_boss_step.h"

#include <algorithm>
#include <cstdio>

#include "behaviours/ai_readers.h"
#include "behaviours/creature_state.h"
#include "behaviours/field_writes.h"
#include "behaviours/limb_boss_parts.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

constexpr int32_t kSegmentShown = ent_flag::not_self_moving;
constexpr int32_t kSegmentHidden = ent_flag::not_self_moving | ent_flag::freed;
constexpr int kFirstPin = 1;  // the pin-mask bit of a chain's first point
constexpr int kLogEvery = 60;

// Unchanged flags cause no upload, which matters because hide_dead_boss runs again on later ticks
// for a boss that stays in the table.
void set_flags(GpuSlots& g, int slot, int32_t flags) {
    EntityState& e = g.ents[size_t(slot)];
    if (e.st.w == flags) return;
    e.st.w = flags;
    upload_host_ent(g, slot, ent_offset::st + ent_offset::lw, 4);
}

// A dead boss's segments and hanging chains, head and points, leave the picture; its slots stay taken.
void hide_dead_boss(GpuSlots& g, const std::vector<LimbDef>& groups, const std::vector<VerletAnchor>* anchors) {
    // Segments get their flags replaced as a whole, while the chain points below keep theirs and
    // gain freed.
    for (const LimbDef& limb : groups)
        for (int s = limb.first; s < limb.first + limb.count && is_ent_slot(s); ++s)
            if (!(g.ents[size_t(s)].st.w & ent_flag::freed)) set_flags(g, s, kSegmentHidden);
    if (!anchors) return;
    for (const VerletAnchor& a : *anchors) {
        if (!is_ent_slot(a.slot)) continue;
        // The head's ex.x is the number of points after it, a negative one taken as 0. A head in
        // slot 40 with 6 points covers slots 40 to 46, both ends included.
        const int points = int(std::max(g.ents[size_t(a.slot)].ex.x, 0.0f));
        for (int s = a.slot; s <= a.slot + points && is_ent_slot(s); ++s)
            set_flags(g, s, g.ents[size_t(s)].st.w | ent_flag::freed);
    }
}

// The left and top edges count as inside, the right and bottom ones as outside.
bool outside_window(const LimbBossContext& c, float x, float y) {
    return x < float(c.view_x) || y < float(c.view_y) || x >= float(c.view_x + kLimbWindowWidth) ||
           y >= float(c.view_y + kLimbWindowHeight);
}

// Limb states are matched to groups by index, so a changed group count throws away the whole
// state, path and velocity included, and home becomes the present position. It has to run before
// take_state and run_limbs, which rely on the fresh last_state and on limbs having one entry per
// group.
void keep_state(LimbBossTurn& t) {
    LimbBossState& s = t.s;
    if (s.initialised && s.limbs.size() == t.groups.size()) return;
    s = LimbBossState{};
    s.initialised = true;
    s.prev = s.home = s.anchor = {t.e.a.x, t.e.a.y};
    s.limbs.assign(t.groups.size(), LimbState{});
}

// The boss's state from its LimbBossComponent; a change re-anchors the goal and restarts the wander.
void take_state(LimbBossTurn& t, FieldMap* boss) {
    // Without the component the state stays 0. As last_state starts at -1, the first turn then
    // still counts as a change and sets the anchor.
    t.state = boss ? int(field_number_or(*boss, "state", 0)) : 0;
    LimbBossState& s = t.s;
    if (t.state == s.last_state) return;
    s.anchor = {t.e.a.x, t.e.a.y};
    // A deadline of 0 has passed at any tick from 0 on, so the next wander picks a new target at
    // once.
    s.wander_deadline = 0;
    if (boss) put_field_int(*boss, "mStatePrev", t.state);
    s.last_state = t.state;
}

void write_body(LimbBossContext& c, LimbBossTurn& t) {
    GpuSlots& g = c.slots;
    // a.z and a.w take the velocity in cells a tick, while s.v is in units of 10 cells a second: a
    // v.x of 6 becomes 6 * 10 / 60 = 1.
    t.e.a = {t.pos.x, t.pos.y, t.s.v.x * 10 / 60, t.s.v.y * 10 / 60};
    upload_host_ent(g, t.slot, ent_offset::a, sizeof(EntVec4));
    const auto it = g.table.verlet_anchors.find(t.slot);
    if (it == g.table.verlet_anchors.end()) return;
    // A chain hangs from its first pin, which the vines kernel holds in place: it moves with the body.
    for (const VerletAnchor& a : it->second) {
        if (!is_ent_slot(a.slot)) continue;
        EntityState& head = g.ents[size_t(a.slot)];
        const float x = t.pos.x + a.x, y = t.pos.y + a.y;
        head.a.x = x;
        head.a.y = y;
        // Eight bytes cover x and y alone; z and w of the head's record are left as they are on
        // the GPU.
        upload_host_ent(g, a.slot, ent_offset::a, 8);
        head.ex2.x = x;
        head.ex2.y = y;
        upload_host_ent(g, a.slot, ent_offset::ex2, 8);
        // The mask is kept as a float, so it goes through int for the bit test: 4 becomes 5. Once
        // the bit is set, later ticks skip the upload.
        const int mask = int(head.ex7.z);
        if (!(mask & kFirstPin)) {
            head.ex7.z = float(mask | kFirstPin);
            upload_host_ent(g, a.slot, ent_offset::ex7 + ent_offset::lz, 4);
        }
    }
}

// Asked anew each turn, so the attacking limbs come back into use once no such child is alive.
bool has_armed_child(EntityRuntime& world, int entity) {
    for (const int child : world.get_children(entity))
        if (world.is_alive(child) && !world.get_components(child, "IKLimbAttackerComponent", "", true).empty())
            return true;
    return false;
}

// Needs t.pos from the move, since new limbs start with their feet there, and t.armed_child, which
// decides whether attackers are driven.
void run_limbs(LimbBossContext& c, LimbBossTurn& t) {
    EntityRuntime& world = c.slots.world;
    EntityDefCache& defs = c.slots.table.defs;
    std::vector<std::string> files;
    files.reserve(t.groups.size());
    // The whole list of keys is built first because ik_limb_length takes it together with an
    // index.
    for (const LimbDef& limb : t.groups) files.push_back(limb.key);
    for (size_t i = 0; i < t.groups.size(); ++i) {
        // A group without a definition still gets its entries, so that defs, lengths, groups and
        // limbs share one index.
        t.defs.push_back(defs.get(files[i]));
        t.lengths.push_back(ik_limb_length(defs, files, i));
        LimbState& l = t.s.limbs[i];
        if (!l.initialised) {
            l.foot = l.target = l.prev_body = l.prev_foot = t.pos;
            l.initialised = true;
        }
    }
    FieldMap* animator = first_component_fields(world, t.entity, "IKLimbsAnimatorComponent");
    // The animator goes before the loop, so attackers then move their own feet from where it left
    // them, and pose_limb sees the final positions. With an animator no walker is driven.
    if (animator) animate_limbs(c, t, *animator);
    for (size_t i = 0; i < t.groups.size(); ++i) {
        if (!t.defs[i]) continue;
        const bool attacker = t.groups[i].attacker;
        const bool disarmed = attacker && t.armed_child;
        if (attacker && !disarmed)
            drive_attacker(c, t, i);
        else if (!attacker && !animator)
            drive_walker(c, t, i);
        pose_limb(c, t, i, disarmed);
    }
}

void run_boss(LimbBossContext& c, int slot, int entity, const std::vector<LimbDef>& groups) {
    GpuSlots& g = c.slots;
    EntityRuntime& world = g.world;
    // The lookup creates an empty state on a boss's first turn, which keep_state then fills. e and
    // s are references, so the parts change the stored records directly.
    LimbBossTurn t{.slot = slot, .entity = entity, .e = g.ents[size_t(slot)], .s = c.creatures.limb_bosses[entity],
                   .groups = groups};
    keep_state(t);
    FieldMap* boss = first_component_fields(world, entity, "LimbBossComponent");
    t.boss = boss;
    // Taken before the move, so a new anchor is the position the boss had when its state changed.
    take_state(t, boss);
    t.ai = first_component_fields(world, entity, "AnimalAIComponent");
    t.physics = first_component_fields(world, entity, "PhysicsAIComponent");
    t.shape = first_component_fields(world, entity, "PhysicsShapeComponent");
    t.path_finding = first_component_fields(world, entity, "PathFindingComponent");
    const int player = world.player;
    // The player counts as available if its entity exists and slot 0 is not freed; the goals fall
    // back on other points when it is not.
    t.player_available = player != 0 && world.find_entity(player) && !(g.ents[0].st.w & ent_flag::freed);
    if (t.player_available) t.player = {g.ents[0].a.x, g.ents[0].a.y};
    t.player_herd = g.ents[0].ex8.y;

    const LimbVec goal = limb_boss_goal(c, t);
    move_limb_boss(c, t, goal);
    if (c.log && c.tick % kLogEvery == 0)
        std::printf("frame %d: limb boss %d state %d at (%.0f, %.0f) goal (%.0f, %.0f) v (%.1f, %.1f)%c", c.tick,
                    entity, t.state, double(t.pos.x), double(t.pos.y), double(goal.x), double(goal.y),
                    double(t.s.v.x), double(t.s.v.y), '\n');
    write_body(c, t);
    eat_limb_boss_cells(c, t);
    t.armed_child = has_armed_child(world, entity);
    run_limbs(c, t);
}

}  // namespace

LimbVec limb_unit(LimbVec v) {
    const float len = limb_length(v);
    return len > 0 ? LimbVec{v.x / len, v.y / len} : LimbVec{};
}

// The direction is kept: (30, 40) is 50 long and, cut to 25, becomes (15, 20). A shorter vector
// comes back unchanged.
LimbVec limb_shorten(LimbVec v, float most) {
    const float len = limb_length(v);
    return len > most && len > 0 ? limb_scale(v, most / len) : v;
}

float limb_draw(LimbBossContext& c) { return random_unit_float(c.rng); }

void run_limb_bosses(LimbBossContext& c) {
    GpuSlots& g = c.slots;
    EntityRuntime& world = g.world;
    const AiProbeView& v = c.view;
    // The cells must have been read for the present window origin, otherwise the solid-cell tests
    // would look at the wrong places; no boss takes a turn until they match.
    if (!v.cells || v.cells_x != c.view_x || v.cells_y != c.view_y || g.table.limbs.empty()) return;
    // States of entities no longer alive are dropped here, so the map does not grow with each boss
    // that dies.
    std::erase_if(c.creatures.limb_bosses, [&world](const auto& kv) { return !world.is_alive(kv.first); });
    for (const auto& [slot, groups] : g.table.limbs) {
        if (!is_ent_slot(slot)) continue;
        const int entity = g.slot_entities[size_t(slot)];
        const EntityState& e = g.ents[size_t(slot)];
        // The table can still list the groups of a boss that is gone, so its parts are hidden
        // here, and the slot is not given a turn.
        if (entity == 0 || !world.is_alive(entity) || (e.st.w & ent_flag::freed)) {
            const auto anchors = g.table.verlet_anchors.find(slot);
            hide_dead_boss(g, groups, anchors == g.table.verlet_anchors.end() ? nullptr : &anchors->second);
            continue;
        }
        // A boss outside the window keeps its state and goes on from it when the window covers it
        // again.
        if (outside_window(c, e.a.x, e.a.y)) continue;
        run_boss(c, slot, entity, groups);
    }
}

}  // namespace kr
