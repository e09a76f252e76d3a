/*
 * Scans the body table linearly to answer scripts' questions about entity bodies and to apply
 * their pushes. Both functions get a body's mass from body_mass_of, fed with the pixel count
 * stored for its owner slot, so a reported mass agrees with the one a push divides by.
 */
#include "bodies/body_queries.h"

#include <algorithm>

#include "physics/rigid_body_table.h"

namespace kr {

namespace {

int solid_pixels_of(const std::vector<int>& body_solid_pixels, int slot) {
    return slot >= 0 && size_t(slot) < body_solid_pixels.size() ? body_solid_pixels[size_t(slot)] : 0;
}

}  // namespace

// 200 pixels at density 1 weigh 2.0. A missing pixel count arrives as 0 and is treated as one
// pixel, and the 0.01 floor keeps the division in push_entity_bodies finite.
double body_mass_of(const RigidBodyRecord& r, int solid_pixels) {
    const double density = r.density > 0 ? r.density : 1.0;
    return std::max(0.01, std::max(1, solid_pixels) * density * 0.01);
}

std::vector<IEntityWorld::BodyInfo> bodies_in_rect(const RigidBodyTable& table, const std::vector<int>& slot_entities,
                                                   const std::vector<int>& body_solid_pixels, uint32_t slot_count,
                                                   double x0, double y0, double x1, double y1) {
    std::vector<IEntityWorld::BodyInfo> out;
    if (!table.count) return out;
    for (int i = 0; i < *table.count; ++i) {
        const RigidBodyRecord& r = table.record(i);
        if (table.is_free(i) || r.owner < 0 || uint32_t(r.owner) >= slot_count ||
            size_t(r.owner) >= slot_entities.size())
            continue;
        const int entity = slot_entities[size_t(r.owner)];
        const double x = r.x, y = r.y;
        // Written as a negated range test so that a NaN position fails it and is left out. Both
        // edges of the rectangle count as inside.
        if (entity == 0 || !(x0 <= x && x <= x1 && y0 <= y && y <= y1)) continue;
        out.push_back({entity, body_mass_of(r, solid_pixels_of(body_solid_pixels, r.owner)), x, y, r.vx * 60.0,
                       r.vy * 60.0, r.omega * 60.0});
    }
    return out;
}

void push_entity_bodies(RigidBodyTable& table, const std::vector<int>& body_solid_pixels, int slot, double fx,
                        double fy) {
    if (slot < 0 || !table.count) return;
    for (int i = 0; i < *table.count; ++i) {
        RigidBodyRecord& r = table.record(i);
        if (table.is_free(i) || r.owner != slot) continue;
        const double m = body_mass_of(r, solid_pixels_of(body_solid_pixels, slot));
        // The body is woken and its timer restarted before the new velocity is set, since a
        // sleeping flag left on would contradict the motion.
        r.flags &= ~rigid_flag::asleep;
        r.sleep_timer = 0;
        // Evaluated from left to right in doubles, so 10 / 3600 is not an integer division: a
        // force of 36 on a mass of 1 adds 0.1 per frame. The spin is passed through unchanged.
        table.set_velocity(i, r.vx + fx / m * 10 / 3600, r.vy + fy / m * 10 / 3600, r.omega);
    }
}

}  // namespace kr
