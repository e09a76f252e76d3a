/*
 * Moves entities under a teleportation effect to a random free place around them. The update at
 * the end walks the active effects, keeps their counters in the component's own fields and draws
 * whether one fires. The search then draws twenty candidates, asks for all their cells in a single
 * probe and takes the first that passes the map, biome or player-distance, and hitbox tests. Both
 * use the same random generator, so adding, dropping or reordering a draw changes every later
 * result. The player is moved through a callback, other entities through their GPU slot and their
 * record.
 */
#include "behaviours/teleport_effects.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "data/material_table.h"
#include "entities/entity_position.h"
#include "entities/entity_runtime.h"
#include "entities/field_readers.h"
#include "entities/gpu_slots.h"
#include "lua/seed_state.h"
#include "world/biome_map.h"

namespace kr {

namespace {

constexpr int kCandidates = 20;
constexpr int kAimedCandidates = 10;  // the player's first candidates stay near the aim
constexpr double kTileSide = 512;
constexpr int kTileX = 35, kTileY = 14;  // the biome-map tile of world cell 0
constexpr int kHitboxMargin = 2;
constexpr int kSceneClearance = 15;
// The square of 100 cells, compared with squared distances to save a root.
constexpr double kPlayerClearanceSquared = 10000;
constexpr uint32_t kCellBit26 = 1u << 26;
constexpr int32_t kProbeFlagBit1 = 2;

// Rounds down instead of towards zero, so cell -1 falls in tile -1 and not in tile 0; with kTileX
// added that is 34, next to 35 for cell 0.
int floor_tile(double v) { return int(std::floor(v / kTileSide)); }

// first and count mark the candidate's range in the shared probe list: its centre cell comes
// first, then the cells of its hitbox, if there is one.
struct Candidate {
    double x = 0, y = 0;
    int cx = 0, cy = 0;
    size_t first = 0, count = 0;
};

// Without a component present stays false and only the centre cell is probed; the default of 5
// cells each way also fills in for single missing fields.
struct Hitbox {
    bool present = false;
    int min_x = -5, max_x = 5, min_y = -5, max_y = 5;
};

Hitbox hitbox_of(EntityRuntime& world, int entity) {
    Hitbox h;
    const std::vector<int> ids = world.get_components(entity, "HitboxComponent", "", false);
    const ComponentRecord* c = ids.empty() ? nullptr : world.find_component(ids.front());
    if (!c) return h;
    h.present = true;
    h.min_x = trunc_to_i32(field_number_or(c->fields, "aabb_min_x", -5));
    h.max_x = trunc_to_i32(field_number_or(c->fields, "aabb_max_x", 5));
    h.min_y = trunc_to_i32(field_number_or(c->fields, "aabb_min_y", -5));
    h.max_y = trunc_to_i32(field_number_or(c->fields, "aabb_max_y", 5));
    return h;
}

WorldPoint position_of(TeleportTarget& t, int entity) {
    ReadBacks reads;
    reads.entities = reinterpret_cast<const uint8_t*>(t.slots.ents.data());
    reads.entity_slots = uint32_t(kEntitySlots);
    return entity_world_position(t.slots.world, reads, entity);
}

// Sorts materials into kinds: 1 for solid cells, 2 for liquid_sand, 3 for liquid_sand that is also
// liquid_static, and 0 for those that never block. A platform_type of -1 means the property is
// absent.
void rebuild_blocks(TeleportBlockTable& table, const MaterialTable& materials) {
    const size_t n = materials.size();
    table.platform_type.assign(n, -1);
    table.kind.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const MaterialDef& m = materials.materials[i];
        const std::string platform = m.prop_text("platform_type", "");
        if (!platform.empty()) table.platform_type[i] = std::atoi(platform.c_str());
        if (m.cell_type == kCellSolid)
            table.kind[i] = 1;
        else if (m.prop_float("liquid_sand", 0) != 0)
            table.kind[i] = m.prop_float("liquid_static", 0) != 0 ? 3 : 2;
    }
}

// The draw mod (probability + 1), unsigned; a modulus that wraps to 0 leaves the draw as it is.
uint32_t trigger_draw(std::mt19937& rng, int probability) {
    const uint32_t d = uint32_t(rng());
    const uint32_t m = uint32_t(probability) + 1u;
    return m == 0 ? d : d % m;
}

}  // namespace

bool box_touches_partial_pixel_scene(const TeleportWorld& w, double x0, double y0, double x1, double y1) {
    if (!w.mask_set || !w.scenes_of) return false;
    // Looks one tile further on each side, since a scene listed under a neighbouring tile can
    // reach into the box.
    for (int ty = floor_tile(y0) + kTileY - 1; ty <= floor_tile(y1) + kTileY + 1; ++ty)
        for (int tx = floor_tile(x0) + kTileX - 1; tx <= floor_tile(x1) + kTileX + 1; ++tx) {
            if (!w.mask_set(tx, ty)) continue;
            const std::vector<SceneRect>* scenes = w.scenes_of(tx, ty);
            if (!scenes) continue;
            for (const SceneRect& s : *scenes) {
                if (s.w == 0 || s.h == 0) continue;
                // The comparisons are strict, so a scene that only touches the edge of the box
                // still counts.
                if (s.x > x1 || double(s.x) + s.w < x0 || s.y > y1 || double(s.y) + s.h < y0) continue;
                // The last cell is at s.x + s.w - 1: a scene at 0 with width 512 stays in tile 0,
                // and without the -1 it would seem to reach tile 1. One covered tile outside the
                // mask makes the scene partial.
                for (int cy = floor_tile(s.y); cy <= floor_tile(double(s.y) + s.h - 1); ++cy)
                    for (int cx = floor_tile(s.x); cx <= floor_tile(double(s.x) + s.w - 1); ++cx)
                        if (!w.mask_set(cx + kTileX, cy + kTileY)) return true;
            }
        }
    return false;
}

bool is_temple_biome(const BiomeInfo* biome) {
    return biome && (biome->name.rfind("temple_altar", 0) == 0 || biome->name == "solid_wall_temple");
}

// Keeps the top 24 bits, which a float holds exactly, so the result can be 0 but never rounds up
// to 1.
float draw_unit_float(std::mt19937& rng) { return float(uint32_t(rng()) >> 8) * 0x1p-24f; }

bool cell_blocks_teleport(TeleportBlockTable& table, const MaterialTable& materials, uint32_t word, bool flag_bit1) {
    // Rebuilt only when the number of materials differs; changed properties under the same count
    // are not noticed.
    if (table.kind.size() != materials.size()) rebuild_blocks(table, materials);
    // The low 16 bits of the cell word are the material; 0 and indices past the table block
    // nothing.
    const uint32_t m = word & 0xFFFFu;
    if (m == 0 || m >= table.kind.size()) return false;
    const int platform = table.platform_type[m];
    // A missing platform_type works differently by kind: a solid needs the value 1 to block, while
    // kinds 2 and 3 block unless it is 0. Kind 2 also needs bit 26 set or the probe flag clear.
    switch (table.kind[m]) {
        case 1: return platform == 1;
        case 2:
        case 3: return platform != 0 && (table.kind[m] == 3 || (word & kCellBit26) != 0 || !flag_bit1);
        default: return false;
    }
}

// Returns false without touching x_out and y_out when no candidate passes. Candidates are tested
// in the order they were drawn, so the player's aimed ones come before the others.
bool find_teleport_destination(TeleportTarget& t, int entity, double x, double y, double radius_min,
                               double radius_max, float aim_chance, double& x_out, double& y_out) {
    EntityRuntime& world = t.slots.world;
    constexpr double kTau = 2 * std::numbers::pi;
    double angle = draw_unit_float(t.rng) * kTau;
    const bool player = entity != 0 && entity == world.player;
    if (player) {
        const float u = draw_unit_float(t.rng);
        // The right side runs from 0.01 to about 100, so a chance of 100 always aims and a chance
        // of 0 never does.
        if (aim_chance >= u * 99.99f + 0.01f) {
            const double vx = t.slots.ents[0].a.z, vy = t.slots.ents[0].a.w;
            const double l = std::hypot(vx, vy);
            // A zero vector gives angle 0 instead of a division by zero; CONFUSION then turns the
            // direction half a circle.
            angle = l == 0 ? 0.0 : std::atan2(vy / l, vx / l);
            if (!world.game_effects_of(entity, "CONFUSION").empty()) angle += std::numbers::pi;
        }
    }
    const Hitbox box = hitbox_of(world, entity);
    std::vector<Candidate> candidates(kCandidates);
    std::vector<CellProbe> probes;
    for (int i = 0; i < kCandidates; ++i) {
        // The player's aimed candidates spread up to an eighth of pi, 22.5 degrees, to either side
        // of the angle; the rest may lie in any direction.
        const double direction = player && i < kAimedCandidates
                                     ? angle + (draw_unit_float(t.rng) * std::numbers::pi / 4 - std::numbers::pi / 8)
                                     : draw_unit_float(t.rng) * kTau;
        // Even in distance: with radii 128 and 1024, a draw of 0.5 gives 576.
        const double r = draw_unit_float(t.rng) * (radius_max - radius_min) + radius_min;
        Candidate& c = candidates[size_t(i)];
        c.x = x + std::cos(direction) * r;
        c.y = y + std::sin(direction) * r;
        c.cx = trunc_to_i32(c.x);
        c.cy = trunc_to_i32(c.y);
        c.first = probes.size();
        probes.push_back({c.cx, c.cy, 0, 0});
        // The margin widens the box on all four sides, so the default box covers 15 by 15 cells,
        // 225 probes besides the centre.
        if (box.present)
            for (int row = c.cy + box.min_y - kHitboxMargin; row <= c.cy + box.max_y + kHitboxMargin; ++row)
                for (int col = c.cx + box.min_x - kHitboxMargin; col <= c.cx + box.max_x + kHitboxMargin; ++col)
                    probes.push_back({col, row, 0, 0});
        c.count = probes.size() - c.first;
    }
    if (!t.probe || !t.probe(probes)) return false;

    const BiomeInfo* home = player && t.land.biome_at ? t.land.biome_at(x, y) : nullptr;
    const std::vector<int> players = player ? std::vector<int>{} : world.entities_with_tag("player_unit");
    for (const Candidate& c : candidates) {
        if (c.first + c.count > probes.size()) return false;
        const CellProbe& centre = probes[c.first];
        // The centre's tile must be in the mask and its probe answered; without a mask function no
        // candidate passes.
        if (!t.land.mask_set || !t.land.mask_set(floor_tile(c.cx) + kTileX, floor_tile(c.cy) + kTileY) ||
            (centre.flags & kProbeAnswered) == 0)
            continue;
        if (box_touches_partial_pixel_scene(t.land, c.cx - kSceneClearance, c.cy - kSceneClearance,
                                            c.cx + kSceneClearance, c.cy + kSceneClearance))
            continue;
        if (player) {
            const BiomeInfo* there = t.land.biome_at ? t.land.biome_at(c.x, c.y) : nullptr;
            // The player stays within the starting biome unless that is a temple one. Biomes are
            // compared by pointer, so biome_at has to return the same object for the same biome.
            if (!is_temple_biome(home) && there != home) continue;
        } else {
            bool near_player = false;
            for (int p : players) {
                // Other entities must land at least 100 cells from every player: 60 across and 70
                // down gives 8500, which is below 10000 and too near.
                const WorldPoint at = position_of(t, p);
                near_player = near_player || (at.x - c.x) * (at.x - c.x) + (at.y - c.y) * (at.y - c.y) <
                                                 kPlayerClearanceSquared;
            }
            if (near_player) continue;
        }
        bool blocked = false;
        // Starts after the centre cell, so an entity without a hitbox is never blocked here.
        for (size_t k = c.first + 1; k < c.first + c.count && !blocked; ++k)
            blocked = cell_blocks_teleport(t.blocks, t.materials, uint32_t(probes[k].value),
                                           (probes[k].flags & kProbeFlagBit1) != 0);
        if (blocked) continue;
        x_out = c.x;
        y_out = c.y;
        return true;
    }
    return false;
}

void update_teleportation_effects(TeleportTarget& t) {
    EntityRuntime& world = t.slots.world;
    for (const ActiveGameEffect& effect : world.collect_game_effects()) {
        if (effect.effect != "TELEPORTATION" && effect.effect != "UNSTABLE_TELEPORTATION") continue;
        ComponentRecord* c = world.find_component(effect.component);
        EntityRecord* target = world.find_entity(effect.entity);
        // Scripts run for an earlier effect in this loop may have removed things, so both are
        // looked up by id for each effect.
        if (!c || !target || !target->alive) continue;
        FieldMap& fields = c->fields;
        const int counter = teleport_field_int_or(fields, "mCounter", 0) + 1;
        fields["mCounter"] = std::to_string(counter);
        const int done = teleport_field_int_or(fields, "teleportations_num", 0);
        // The minimum delay applies only after a first teleport; with a delay of 30 the next draw
        // comes at a counter of 31.
        if (!(counter > teleport_field_int_or(fields, "teleportation_delay_min_frames", 30) || done == 0)) continue;
        // The chance grows with the counter: with a probability of 600 and a counter of 31, the
        // draws 0 to 30 out of 601 values fire, about 5 percent.
        if (trigger_draw(t.rng, teleport_field_int_or(fields, "teleportation_probability", 600)) >= uint32_t(counter))
            continue;
        const int entity = effect.entity;
        const bool player = entity == world.player;
        const int slot = target->gpu_slot;
        if (!player && !is_ent_slot(slot)) continue;

        const WorldPoint from = position_of(t, entity);
        const float aim = effect.effect == "TELEPORTATION" ? 100.0f : 0.0f;
        double to_x = 0, to_y = 0;
        // A failed search leaves the counter running, so the next update tries again with a
        // slightly higher chance.
        if (!find_teleport_destination(t, entity, from.x, from.y,
                                       field_number_or(fields, "teleportation_radius_min", 128),
                                       field_number_or(fields, "teleportation_radius_max", 1024), aim, to_x, to_y))
            continue;
        if (player) {
            world.print_message("$log_teleported", "", 0);
            if (t.teleport_player) t.teleport_player(to_x, to_y);
        } else {
            // The slot on the host, its GPU copy and the record must all get the new place, or
            // they would disagree about where the entity is. Only 8 bytes are uploaded, the size
            // of the two floats just written.
            EntityState& e = t.slots.ents[size_t(slot)];
            e.a.x = float(to_x);
            e.a.y = float(to_y);
            upload_host_ent(t.slots, slot, 0, 8);
            target->x = to_x;
            target->y = to_y;
        }
        // Loading entities and running scripts can move or remove records, so from here on only
        // copies such as from and done are used, not target or fields.
        world.load_entity("data/entities/particles/teleportation_source.xml", from.x, from.y);
        world.load_entity("data/entities/particles/teleportation_target.xml", to_x, to_y);
        if (t.play_event) t.play_event("game_effect/teleport/tick", to_x, to_y);
        LVal no;
        no.type = 1;
        world.send_script_event(entity, "script_teleported", "teleported",
                                {LVal::number(from.x), LVal::number(from.y), LVal::number(to_x), LVal::number(to_y), no});
        // The component may have moved while scripts ran: look it up again.
        if (ComponentRecord* again = world.find_component(effect.component)) {
            // Counting the teleport makes the minimum delay apply from now on, and the reset
            // counter starts that delay at this frame.
            again->fields["teleportations_num"] = std::to_string(done + 1);
            again->fields["mCounter"] = "0";
        }
        if (t.log)
            std::printf("teleport (%s): entity %d (%.0f, %.0f) -> (%.0f, %.0f)\n", effect.effect.c_str(), entity,
                        from.x, from.y, to_x, to_y);
    }
}

}  // namespace kr
