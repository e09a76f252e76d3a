// A TeleportProjectileComponent moves the projectile's shooter to the free
// spot nearest to where the projectile died.
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/field_readers.h"
#include "spells/twin_death.h"

namespace kr {

namespace {

constexpr int kWindowWidth = 1024, kWindowHeight = 576;
// Nine spots 4 apart span 32, so starting 16 before the centre puts the fifth spot on it.
constexpr int kGridSpots = 9, kGridStep = 4, kGridHalf = 16;

struct Spot {
    int x = 0, y = 0;
};

// Solid, sand and static materials block a spot.
const std::vector<uint8_t>& blocking_table(TwinDeathState& st, const MaterialTable& materials) {
    // The table is built on first use and kept while the number of materials stays the same, so
    // later teleports just index it.
    if (st.blocks.size() != materials.size()) {
        st.blocks.assign(materials.size(), 0);
        for (size_t i = 0; i < materials.size(); ++i) {
            const MaterialDef& m = materials.materials[i];
            const LiquidGasProps p = read_liquid_gas_props(m);
            st.blocks[i] = m.cell_type == kCellSolid || p.liquid_sand || p.is_static;
        }
    }
    return st.blocks;
}

// Cells outside the window, or a missing cell array, do not block. The low 16 bits of a cell are
// its material; 0 and numbers beyond the table do not block either. With window_x = 100, x = 1123
// is the last column looked at.
bool cell_blocks(const TwinDeathWorld& w, const std::vector<uint8_t>& blocks, int x, int y) {
    const int lx = x - w.window_x, ly = y - w.window_y;
    if (!w.cells || lx < 0 || ly < 0 || lx >= kWindowWidth || ly >= kWindowHeight) return false;
    const uint32_t material = w.cells[size_t(ly) * kWindowWidth + size_t(lx)] & 0xffffu;
    return material != 0 && material < blocks.size() && blocks[material];
}

// Tests the cells strictly inside the circle: r = 2 covers the 3 by 3 block around the spot, as
// (2, 0) lies on the rim. With r = 0 no cell is tested and the spot counts as free.
bool spot_is_free(const TwinDeathWorld& w, const std::vector<uint8_t>& blocks, Spot s, double r) {
    const int reach = int(std::ceil(r));
    for (int b = -reach; b <= reach; ++b)
        for (int a = -reach; a <= reach; ++a)
            if (double(a) * a + double(b) * b < r * r && cell_blocks(w, blocks, s.x + a, s.y + b)) return false;
    return true;
}

// The free grid spot nearest to (x, y); the first visited wins a tie.
std::optional<Spot> nearest_free_spot(const TwinDeathWorld& w, double x, double y, double r) {
    static const std::vector<uint8_t> no_blocks;
    const std::vector<uint8_t>& blocks = w.materials ? blocking_table(*w.state, *w.materials) : no_blocks;
    std::optional<Spot> best;
    double best_distance = 0;
    for (int j = 0; j < kGridSpots; ++j)
        for (int i = 0; i < kGridSpots; ++i) {
            // The grid is centred on the whole part of the position, while distances use the exact
            // one: x = 100.7 gives columns 84, 88 and so on to 116.
            const Spot s{int(x) - kGridHalf + kGridStep * i, int(y) - kGridHalf + kGridStep * j};
            const double d = (s.x - x) * (s.x - x) + (s.y - y) * (s.y - y);
            // This cheap test comes before the disc scan, which can read many cells per spot.
            if (best && d >= best_distance) continue;  // could not win even when free
            if (!spot_is_free(w, blocks, s, r)) continue;
            best = s;
            best_distance = d;
        }
    // Empty when all 81 spots are blocked; the shooter then stays where it is.
    return best;
}

// The shooter's entity: mWhoShot of the entity's ProjectileComponents, the last one winning.
int shooter_of(EntityRuntime& world, int entity) {
    std::vector<int> ids;
    world.get_components(ids, entity, "ProjectileComponent", "", true);
    int shooter = 0;
    for (int id : ids)
        if (ComponentRecord* c = world.find_component(id)) shooter = int(std::atof(c->fields["mWhoShot"].c_str()));
    return shooter;
}

// Moves the shooter in three places that must agree: the entity state array, the GPU copy through
// write_ent, and the entity record. The caller must pass a living entity.
void move_shooter(const TwinDeathWorld& w, int shooter, Spot s, bool reset_y_velocity) {
    EntityRuntime& world = *w.world;
    EntityRecord* e = world.find_entity(shooter);
    const int slot = shooter == world.player ? 0 : e->gpu_slot;
    // Leaves before anything is changed, so a shooter without a usable slot is not moved in one
    // place and left behind in another.
    if (slot < 0 || uint32_t(slot) >= w.entity_slots || size_t(slot) >= w.ents.size()) return;
    EntityState& record = w.ents[size_t(slot)];
    record.a.x = float(s.x);
    record.a.y = float(s.y);
    // Writes x and y together, 8 bytes from the start of the record. The vertical velocity below
    // is the fourth float, hence offset 12.
    if (w.write_ent) w.write_ent(uint32_t(slot), 0, &record.a.x, 8);
    if (reset_y_velocity) {
        record.a.w = 0;
        if (w.write_ent) w.write_ent(uint32_t(slot), 12, &record.a.w, 4);
    }
    // Slot 0 is the player, whose position is also handed on through move_player.
    if (slot == 0 && w.move_player) w.move_player(s.x, s.y);
    e->x = s.x;
    e->y = s.y;
    if (w.log)
        std::printf("frame %d: teleport projectile moves entity %d to (%.0f, %.0f)%c", w.frame, shooter, double(s.x),
                    double(s.y), '\n');
}

}  // namespace

void teleport_shooter(const TwinDeathWorld& w, int entity, double x, double y) {
    if (!w.world || !w.state) return;
    EntityRuntime& world = *w.world;
    std::vector<int> ids;
    world.get_components(ids, entity, "TeleportProjectileComponent", "", true);
    for (int id : ids) {
        const ComponentRecord* c = world.find_component(id);
        if (!c) continue;
        double r = field_number_or(c->fields, "min_distance_from_wall", 16.0);
        // Written as a negated test so that NaN, which fails each comparison, is capped too.
        if (!(r <= kTeleportMaxWallDistance)) r = kTeleportMaxWallDistance;  // a huge disc would hang the tick
        const auto reset = c->fields.find("reset_shooter_y_vel");
        // The reset is on by default; just the text "0" turns it off.
        const bool reset_y_velocity = reset == c->fields.end() || reset->second != "0";
        const int shooter = shooter_of(world, entity);
        // move_shooter uses the shooter's record without a null test, so a shooter that is gone
        // must be stopped here.
        if (!world.is_alive(shooter)) continue;
        if (const std::optional<Spot> spot = nearest_free_spot(w, x, y, r))
            move_shooter(w, shooter, *spot, reset_y_velocity);
    }
}

}  // namespace kr
