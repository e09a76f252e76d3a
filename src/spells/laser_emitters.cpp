// Laser beams: a march from the entity along its rotation to the first cell
// that stops a beam, the cutting records for that cell, damage to the
// creatures on the beam and the trail of effect particles.
#include "spells/laser_emitters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/update_fields.h"
#include "spells/effect_cells.h"
#include "spells/effect_generators.h"
#include "spells/effect_victims.h"

namespace kr {

namespace {

constexpr size_t kEditsBelow = 250;  // a step appends while the cell-edit list holds fewer records
constexpr uint32_t kDefaultBeamColour = 0xFF60E0;
constexpr float kParticleLife = 3;

struct Vec {
    double x = 0, y = 0;
};

// The integer part, within the range of int.
int truncated(double v) {
    // Only NaN differs from itself; it becomes 0. Other values are clamped before the cast, since
    // converting a double outside the range of int is undefined.
    if (!(v == v)) return 0;
    return int(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// The stopping material of a cell, null when the beam passes through it.
const MaterialDef* beam_stopper(const EffectContext& ctx, uint32_t material) {
    // Material 0 and numbers beyond the table let the beam pass, as does every cell when there is
    // no table.
    if (material == 0 || !ctx.materials || material >= ctx.materials->size()) return nullptr;
    const MaterialDef& m = ctx.materials->materials[material];
    return m.cell_type == kCellGas || m.cell_type == kCellFire ? nullptr : &m;
}

// Queues one cut for the cell edits. When the list already holds 250 records the cut is dropped,
// not postponed.
void append_cut(EffectContext& ctx, double x, double y, double radius, int max_durability) {
    if (!ctx.cell_edits || ctx.cell_edits->size() >= kEditsBelow) return;
    EditRecord r;
    r.x = float(x);
    r.y = float(y);
    r.radius = float(radius);
    r.mode_a = float(max_durability);
    r.mode = 0;
    r.material = 0;
    ctx.cell_edits->push_back(r);
}

// The shooter of the laser: the entity's last ProjectileComponent's mWhoShot; 0 without one.
int laser_shooter(EntityRuntime& world, const EntityRecord& entity) {
    // The ids are looked up in the entity's own list and the last one counts; an id that no longer
    // resolves gives 0, which excludes nobody as shooter.
    const auto of_type = entity.components_by_type.find("ProjectileComponent");
    if (of_type == entity.components_by_type.end() || of_type->second.empty()) return 0;
    const ComponentRecord* c = world.find_component(of_type->second.back());
    return c ? field_int_or(c->fields, "mWhoShot", 0) : 0;
}

// Every live hittable creature whose box holds the beam's point nearest to its centre takes the damage.
void hurt_creatures_on_beam(EffectContext& ctx, const EntityRecord& entity, Vec p, Vec dir, double length,
                            double damage) {
    if (!ctx.world) return;
    const int shooter = laser_shooter(*ctx.world, entity);
    const size_t slots = std::min<size_t>(ctx.entity_slots, ctx.ents.size());
    for (size_t slot = 0; slot < slots; ++slot) {
        EntityState& e = ctx.ents[slot];
        if (!live_creature_slot(e)) continue;
        // The box holds offsets from the creature's position: x and y are the left and right
        // edges, z and w the top and bottom ones.
        const double x0 = double(e.a.x) + e.box.x, x1 = double(e.a.x) + e.box.y;
        const double y0 = double(e.a.y) + e.box.z, y1 = double(e.a.y) + e.box.w;
        const Vec c{(x0 + x1) / 2, (y0 + y1) / 2};
        // Projects the box centre onto the beam and clamps the result to the beam's ends. A beam
        // from (0, 0) along +x with length 10 and a box centred on (4, 1) give t = 4 and the point
        // (4, 0), which hits if the box reaches down to y = 0.
        const double t = std::max(0.0, std::min(length, (c.x - p.x) * dir.x + (c.y - p.y) * dir.y));
        const Vec q{p.x + t * dir.x, p.y + t * dir.y};
        if (q.x < x0 || q.x > x1 || q.y < y0 || q.y > y1) continue;
        const int victim = slot_entity(*ctx.world, ctx.slot_entities, slot);
        // The entity lookups come after the box test, so they run only for creatures the beam
        // touches.
        if (victim == 0 || victim == shooter || !ctx.world->has_tag(victim, "hittable")) continue;
        // Damage is accumulated in thousandths, scaled by the creature's own factor: damage 0.5
        // with factor 1 adds 500.
        e.x.x += int32_t(std::lround(double(e.ex9.x) * damage * 1000.0));
        // Writes just these four bytes of the slot, so the rest of the creature's record is left
        // as it is.
        if (ctx.write_ent) ctx.write_ent(uint32_t(slot), ent_offset::x + ent_offset::lx, &e.x.x, 4);
    }
}

uint32_t beam_colour(const EffectContext& ctx, const FieldMap& fields) {
    const auto type = fields.find("laser.beam_particle_type");
    if (type == fields.end() || type->second.empty() || !ctx.materials) return kDefaultBeamColour;
    const MaterialDef* m = ctx.materials->find(type->second);
    if (!m) return kDefaultBeamColour;
    // The graphics colour wins unless it is 0; the mask drops the top byte and keeps the 24 colour
    // bits.
    return (m->graphics_color != 0 ? m->graphics_color : m->wang_color) & 0xFFFFFFu;
}

// Marches first, because the damage and the particle trail both use the length at which the beam
// was stopped.
void fire_beam(EffectContext& ctx, const EntityRecord& entity, const FieldMap& f) {
    const double angle = entity.rotation + field_number_or(f, "laser_angle_add_rad", 0);
    const Vec dir{std::cos(angle), std::sin(angle)};
    const Vec p{entity.x, entity.y};
    // A non-finite position or angle would reach the integer casts of the march, where the
    // conversion is undefined.
    if (!std::isfinite(angle) || !std::isfinite(p.x) || !std::isfinite(p.y)) return;
    double max_length = field_number_or(f, "laser.max_length", 0);
    // A negative or NaN length fails the comparison and becomes 0, so the beam tests just the cell
    // it starts in.
    max_length = max_length >= 0 ? std::min(max_length, double(kLaserMaxLength)) : 0;
    const int max_durability = truncated(field_number_or(f, "laser.max_cell_durability_to_destroy", 0));
    const double damage_to_cells = field_number_or(f, "laser.damage_to_cells", 0);
    const double beam_radius = field_number_or(f, "laser.beam_radius", 0);

    // This end stands when no cell stops the beam.
    Vec end{p.x + max_length * dir.x, p.y + max_length * dir.y};
    for (int t = 0; t <= max_length; ++t) {
        // Rounds down instead of towards zero, so that -0.5 lies in cell -1 and not in cell 0.
        const int64_t cx = int64_t(std::floor(p.x + t * dir.x)), cy = int64_t(std::floor(p.y + t * dir.y));
        const MaterialDef* m =
            beam_stopper(ctx, window_cell_material(ctx.cells, ctx.window_x, ctx.window_y, double(cx), double(cy)));
        if (!m) continue;
        const Vec centre{double(cx) + 0.5, double(cy) + 0.5};
        // A cell is cut when the laser reaches its durability and less than 1 hp would remain.
        // With 100 hp, a damage of 99.5 leaves 0.5 and cuts, while 99 leaves 1 and does not. No
        // damage is stored in the cell, so weaker ticks do not add up.
        if (max_durability >= m->prop_float("durability", 0) && m->prop_float("hp", 100) - damage_to_cells < 1) {
            append_cut(ctx, centre.x, centre.y, 0.75, max_durability);
            // A wide beam adds a second, larger cut around the same centre: radius 2 gives 2.5.
            if (beam_radius > 0.5) append_cut(ctx, centre.x, centre.y, beam_radius + 0.5, max_durability);
        }
        // The beam ends here whether or not the cell was cut, so one call cuts around one stopping
        // cell at most.
        end = centre;
        break;
    }
    const double length = std::hypot(end.x - p.x, end.y - p.y);

    const double damage_to_entities = field_number_or(f, "laser.damage_to_entities", 0);
    if (damage_to_entities > 0) hurt_creatures_on_beam(ctx, entity, p, dir, length, damage_to_entities);

    const uint32_t colour = beam_colour(ctx, f);
    const int chance = truncated(field_number_or(f, "laser.beam_particle_chance", 100));
    EffectLcg& random = effect_generators().laser;
    // One draw per cell of length, start included. The draw comes before the test for the event
    // callback, so the generator advances equally with or without one. The remainder runs from 0
    // to 100, so a chance of 0 draws no particle.
    for (int d = 0; d <= length; ++d)
        if (random.draw() % 101 < chance && ctx.push_fx_event)
            ctx.push_fx_event(p.x + d * dir.x, p.y + d * dir.y, 0, 0, kParticleLife, 0, colour, true, true);
}

}  // namespace

bool laser_is_on(const FieldMap& fields, int frame) {
    const auto emitting = fields.find("is_emitting");
    if (emitting == fields.end()) return true;
    if (emitting->second == "1" || emitting->second == "true") return true;
    // With is_emitting "0" and emit_until_frame 120, the laser is on at frame 119 and off at 120.
    return field_number_or(fields, "emit_until_frame", -1) > frame;
}

void update_laser_emitters(EffectContext& ctx, ProjectileTwin&, const EntityRecord& entity) {
    if (!ctx.world) return;
    const auto of_type = entity.components_by_type.find("LaserEmitterComponent");
    if (of_type == entity.components_by_type.end()) return;
    // Each component fires on its own, so two lasers on one entity both cut and both hurt the same
    // creature.
    for (int id : of_type->second) {
        const ComponentRecord* c = ctx.world->find_component(id);
        if (c && laser_is_on(c->fields, ctx.frame)) fire_beam(ctx, entity, c->fields);
    }
}

}  // namespace kr
