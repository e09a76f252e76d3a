/*
 * Steps flagged projectiles on the CPU and mirrors the result to their GPU records. Each one's
 * component fields are read into a ProjectileMotion, advanced by step_projectile_velocity and
 * tested against the read-back cells. The outcome then goes to three places that must agree: the
 * velocity component, the entity's position and lane a of the host record, which is uploaded. The
 * next tick starts again from the component and the entity, not from the record.
 */
#include "spells/frame/host_projectiles.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/material_gpu.h"
#include "entities/entity_runtime.h"
#include "entities/frame_field_text.h"
#include "entities/gpu_slots.h"
#include "gpu/window_cells.h"

namespace kr {

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr int32_t kHostMoved = ent_flag::special;

bool has_component(EntityRuntime& world, int entity, const char* type, bool include_disabled) {
    return !world.get_components(entity, type, "", include_disabled).empty();
}

// A material below the count whose flag word marks it static; air never is.
bool static_material(const CellTestView& cells, size_t material_count, int material) {
    if (material <= 0 || size_t(material) >= material_count) return false;
    // Word 1 of a material's record holds its flags. With a short or empty record table the
    // material counts as not static.
    const size_t at = size_t(material) * kMaterialRecordWords + 1;
    return at < cells.material_records.size() && (cells.material_records[at] & kMatKindStatic) != 0;
}

}  // namespace

void step_projectile_velocity(ProjectileMotion& m) {
    m.vy += m.gravity_y * kDt;
    m.vx -= m.vx * kDt * m.air_friction;
    m.vy -= m.vy * kDt * m.air_friction;
    const double speed = std::hypot(m.vx, m.vy);
    if (speed > m.terminal_velocity && speed > 0) {
        const double scale = m.terminal_velocity / speed;
        m.vx *= scale;
        m.vy *= scale;
    }
}

void move_host_projectiles(GpuSlots& s, const CellTestView& cells, size_t material_count) {
    EntityRuntime& world = s.world;
    // Without live slots this is -1 and the loop does not run.
    const int last = std::min<int>(int(s.live_slots), int(kEntitySlots)) - 1;
    for (int slot = 1; slot <= last; ++slot) {
        EntityState& record = s.ents[size_t(slot)];
        if ((record.st.w & kHostMoved) == 0 || (record.st.w & ent_flag::freed) != 0) continue;
        const int entity = s.slot_entities[size_t(slot)];
        EntityRecord* e = world.find_entity(entity);
        // The entity must name this slot as its own, otherwise a stale table entry could move it
        // through another record.
        if (!e || !e->alive || e->gpu_slot != slot) continue;
        const std::vector<int> velocities = world.get_components(entity, "VelocityComponent", "", false);
        const std::vector<int> projectiles = world.get_components(entity, "ProjectileComponent", "", true);
        if (velocities.empty() || projectiles.empty() || has_component(world, entity, "AnimalAIComponent", true))
            continue;

        const int v = velocities.front();
        ProjectileMotion m;
        m.vx = world.component_number_or(v, "mVelocity.x", 0);
        m.vy = world.component_number_or(v, "mVelocity.y", 0);
        m.gravity_y = world.component_number_or(v, "gravity_y", m.gravity_y);
        m.air_friction = world.component_number_or(v, "air_friction", m.air_friction);
        m.terminal_velocity = world.component_number_or(v, "terminal_velocity", m.terminal_velocity);
        step_projectile_velocity(m);

        double x = e->x + m.vx * kDt, y = e->y + m.vy * kDt;
        // A missing field reads as empty text and so counts as colliding.
        if (world.component_text_or(projectiles.front(), "collide_with_world", "") != "0") {
            const int material = window_material(cells, int32_t(std::floor(x)), int32_t(std::floor(y)));
            if (static_material(cells, material_count, material)) {
                x = e->x;
                y = e->y;
                m.vx = m.vy = 0;
            }
        }
        ComponentRecord* velocity = world.find_component(v);
        write_fixed_field(velocity->fields, "mVelocity.x", m.vx);
        write_fixed_field(velocity->fields, "mVelocity.y", m.vy);
        e->x = x;
        e->y = y;
        // The record's velocity is per tick, the component's per second: 600 there is 10 here.
        record.a = {float(x), float(y), float(m.vx / 60.0), float(m.vy / 60.0)};
        upload_host_ent(s, slot, ent_offset::a, sizeof record.a);
    }
}

}  // namespace kr
