// Reading bodies by slot id: poses, settings, and the lists of bodies,
// contacts and collider pieces for the debug views and the physics dump.
#include <cmath>

#include "physics/cpu/contact_solver.h"
#include "physics/phys_system.h"

namespace kr::phys {

using namespace kerva::cpu;

namespace {

// Turns the state of the world bodies into rows and records by slot id, without changing it; only
// bodies_to_convert keeps something between calls, the last view centre it worked from. Most
// results are scaled from world units to pixels and pixels per frame, while get_body_transform and
// contact_samples stay in world units. World bodies are traced back through slot_of_body, which
// gives -1 for one without a slot, such as terrain. Contacts pass eligible_contact first, then
// contact_samples, and are scaled last.
constexpr double kPixelsPerUnit = 10.0;
// Squared, so that the distance test needs no root.
constexpr double kNearLastCentreSq = 512.0 * 512.0;
// Pixels from the view centre. A sleeping body converts much nearer to the view than a moving one.
constexpr double kConvertAsleep = 350.0;
constexpr double kConvertAwake = 750.0;

}  // namespace

// Gives just what set_body_transform takes at level 6, so a pose can be read and put back without
// conversion. On false, out is left as it was.
bool PhysSystem::get_body_transform(int slot, BodyTransform& out) const {
    const BodySlot* s = live_slot(slot);
    if (!s || s->body < 0) return false;
    const WorldBody& b = world_.bodies[size_t(s->body)];
    out = {b.sweep.c.x, b.sweep.c.y, b.sweep.a, b.linear_velocity.x, b.linear_velocity.y, b.angular_velocity};
    return true;
}

// Reports the shape's centroid, where list_bodies reports the centre of mass. If slot, world body
// or shape is missing, the result has valid = false.
BodyState PhysSystem::body_state(int slot) const {
    const BodySlot* s = live_slot(slot);
    const PhysShape* shape = s ? slot_shape(*s) : nullptr;
    if (!s || s->body < 0 || !shape) return {};
    const WorldBody& b = world_.bodies[size_t(s->body)];
    // From the body origin to the centroid, already in pixels, so it is added after the origin has
    // been scaled.
    const Vec2 arm =
        rotate(b.transform.c, b.transform.s, {shape->centroid_x - s->pivot_x, shape->centroid_y - s->pivot_y});
    BodyState out;
    out.valid = true;
    out.awake = b.awake && !s->frozen;
    out.x = b.transform.x * kPixelsPerUnit + arm.x;
    out.y = b.transform.y * kPixelsPerUnit + arm.y;
    out.angle = b.sweep.a;
    // Undoes the factor of set_velocity: 12 units per second are 2 pixels per frame.
    out.vx = b.linear_velocity.x / 6.0;
    out.vy = b.linear_velocity.y / 6.0;
    out.omega = b.angular_velocity / 60.0;
    return out;
}

// Needs no world body, since the slot holds the damping.
bool PhysSystem::get_damping(int slot, double& linear, double& angular) const {
    const BodySlot* s = live_slot(slot);
    if (!s) return false;
    linear = s->linear_damping;
    angular = s->angular_damping;
    return true;
}

bool PhysSystem::get_gravity_scale(int slot, double& scale) const {
    const BodySlot* s = live_slot(slot);
    if (!s || s->body < 0) return false;
    scale = world_.bodies[size_t(s->body)].gravity_scale;
    return true;
}

double PhysSystem::body_mass(int slot) const {
    if (slot < 0 || size_t(slot) >= slots.size() || slots[size_t(slot)].body < 0) return 0.0;
    // The full name is needed: inside the class, plain body_mass would find this member instead.
    return kerva::cpu::body_mass(world_.bodies[size_t(slots[size_t(slot)].body)]);
}

// Does not ask for a live slot. An emptied slot gives the default block, with material -1.
ConversionBlock PhysSystem::get_conversion(int slot) const {
    if (slot < 0 || size_t(slot) >= slots.size()) return {};
    return slots[size_t(slot)].conversion;
}

std::vector<BodySnapshot> PhysSystem::list_bodies() const {
    std::vector<BodySnapshot> out;
    for (size_t i = 0; i < slots.size(); ++i) {
        const BodySlot& s = slots[i];
        // Slots still waiting for their world body are left out.
        if (!s.live || s.body < 0) continue;
        const WorldBody& b = world_.bodies[size_t(s.body)];
        BodySnapshot row;
        row.body = int32_t(i);
        row.cpu = s.body;
        row.shape = s.shape;
        row.type = int32_t(b.type);
        row.group = s.group;
        // The plain world flag; frozen has its own column here, whereas body_state merges the two.
        row.awake = b.awake;
        row.active = b.active;
        row.frozen = s.frozen;
        row.bullet = b.bullet;
        row.nailed = s.nailed;
        row.x = b.sweep.c.x * kPixelsPerUnit;
        row.y = b.sweep.c.y * kPixelsPerUnit;
        row.angle = b.sweep.a;
        row.vx = b.linear_velocity.x / 6.0;
        row.vy = b.linear_velocity.y / 6.0;
        row.omega = b.angular_velocity / 60.0;
        row.mass = kerva::cpu::body_mass(b);
        out.push_back(row);
    }
    return out;
}

bool PhysSystem::eligible_contact(const WorldContact& ct) const {
    // Comes before the lookups, so the fixtures of a dead contact are never read.
    if (!ct.alive || !ct.touching || !ct.enabled || ct.manifold.point_count < 1) return false;
    const WorldBody& a = world_.bodies[size_t(world_.fixtures[size_t(ct.fixture_a)].body)];
    const WorldBody& b = world_.bodies[size_t(world_.fixtures[size_t(ct.fixture_b)].body)];
    // Drops contacts with a deactivated body, such as one frozen outside the window.
    return a.active && b.active;
}

// Fills out with up to two points in world units and returns how many; entries past that count are
// not written.
int PhysSystem::contact_samples(const WorldContact& ct, ContactSample out[2]) const {
    const WorldFixture& fa = world_.fixtures[size_t(ct.fixture_a)];
    const WorldFixture& fb = world_.fixtures[size_t(ct.fixture_b)];
    // A fixture can hold several convex pieces, so the radii come from the two pieces that touch.
    const double ra = fa.pieces[size_t(ct.piece_a)].radius, rb = fb.pieces[size_t(ct.piece_b)].radius;
    const Xform& xa = world_.bodies[size_t(fa.body)].transform;
    const Xform& xb = world_.bodies[size_t(fb.body)].transform;
    const WorldPoints points = contact_world_points(ct.manifold, ra, rb, xa, xb);
    // Keeps the loop within the two entries of out.
    const int n = std::min(ct.manifold.point_count, 2);
    for (int i = 0; i < n; ++i)
        out[i] = {points.points[i].x, points.points[i].y,
                  contact_position_point(ct.manifold, i, ra, rb, xa, xb).separation};
    return n;
}

// One row for each contact point, so two bodies resting on a flat side can appear twice.
std::vector<ContactPoint> PhysSystem::list_contacts() const {
    std::vector<ContactPoint> out;
    for (const int c : world_.contact_list) {
        const WorldContact& ct = world_.contacts[size_t(c)];
        if (!eligible_contact(ct)) continue;
        const int sa = slot_of_body(world_.fixtures[size_t(ct.fixture_a)].body);
        const int sb = slot_of_body(world_.fixtures[size_t(ct.fixture_b)].body);
        ContactSample samples[2];
        const int n = contact_samples(ct, samples);
        for (int i = 0; i < n; ++i)
            out.push_back({sa, sb, samples[i].x * kPixelsPerUnit, samples[i].y * kPixelsPerUnit,
                           samples[i].separation * kPixelsPerUnit});
    }
    return out;
}

// One row for each piece of each live fixture, terrain included. With a rect, only pieces whose
// box overlaps it are kept.
std::vector<ColliderPolygon> PhysSystem::list_colliders(const std::optional<PixelRect>& rect) const {
    std::vector<ColliderPolygon> out;
    for (size_t f = 0; f < world_.fixtures.size(); ++f) {
        const WorldFixture& fx = world_.fixtures[f];
        if (!fx.alive || fx.body < 0) continue;
        const WorldBody& b = world_.bodies[size_t(fx.body)];
        if (!b.alive) continue;
        for (size_t k = 0; k < fx.pieces.size(); ++k) {
            const FixturePiece& piece = fx.pieces[k];
            ColliderPolygon row;
            row.body = slot_of_body(fx.body);
            row.fixture = int32_t(f);
            row.category = fx.category_bits;
            row.mask = fx.mask_bits;
            row.group = fx.group;
            row.sensor = fx.sensor;
            row.radius = piece.radius * kPixelsPerUnit;
            for (const Vec2& v : piece.vertices) {
                const Vec2 p = apply(b.transform, v);
                row.vertices.push_back({p.x * kPixelsPerUnit, p.y * kPixelsPerUnit});
            }
            if (rect) {
                Aabb box;
                // The stored box is used only while the body is active and has one for this piece;
                // otherwise the box is built from the vertices just placed.
                if (b.active && k < fx.piece_boxes.size()) {
                    const Aabb& cached = fx.piece_boxes[k];
                    box = {cached.lower_x * kPixelsPerUnit, cached.lower_y * kPixelsPerUnit,
                           cached.upper_x * kPixelsPerUnit, cached.upper_y * kPixelsPerUnit};
                } else {
                    // No vertices, no box: such a piece is skipped under a rect, but listed when
                    // there is none.
                    if (row.vertices.empty()) continue;
                    box = {row.vertices[0].x, row.vertices[0].y, row.vertices[0].x, row.vertices[0].y};
                    for (const DPoint& p : row.vertices) {
                        box.lower_x = std::min(box.lower_x, p.x);
                        box.lower_y = std::min(box.lower_y, p.y);
                        box.upper_x = std::max(box.upper_x, p.x);
                        box.upper_y = std::max(box.upper_y, p.y);
                    }
                    // The outline is thicker than its vertices by the radius, which is already in
                    // pixels here.
                    box.lower_x -= row.radius;
                    box.lower_y -= row.radius;
                    box.upper_x += row.radius;
                    box.upper_y += row.radius;
                }
                if (!aabb_overlap(box, {rect->x0, rect->y0, rect->x1, rect->y1})) continue;
            }
            out.push_back(std::move(row));
        }
    }
    return out;
}

// Lists the slots whose bodies are far enough from the view to become cells, but only once the
// view has moved on. Calling it therefore has an effect: a scan stores the new centre, and a
// second call for the same view returns nothing.
std::vector<int> PhysSystem::bodies_to_convert(int x0, int y0, int w, int h) {
    const double cx = x0 + w / 2.0, cy = y0 + h / 2.0;
    const double dx = cx - convert_centre_x_, dy = cy - convert_centre_y_;
    // The centre is stored only when a scan runs, so small moves add up: after two moves of 300
    // pixels the same way, the first gives nothing and the second, at 600, scans.
    if (dx * dx + dy * dy <= kNearLastCentreSq) return {};
    convert_centre_x_ = cx;
    convert_centre_y_ = cy;
    std::vector<int> out;
    for (size_t i = 0; i < slots.size(); ++i) {
        const BodySlot& s = slots[i];
        if (!s.conversion.sleep_convert || s.body < 0) continue;
        const WorldBody& b = world_.bodies[size_t(s.body)];
        if (b.type == BodyType::static_body) continue;
        const double d = std::hypot(b.transform.x * kPixelsPerUnit - cx, b.transform.y * kPixelsPerUnit - cy);
        // A frozen body is judged by the state it had when it was frozen.
        const bool awake = s.frozen ? s.awake_when_frozen : b.awake;
        // At 500 pixels a sleeping body is listed and an awake one is not.
        if (d >= (awake ? kConvertAwake : kConvertAsleep)) out.push_back(int(i));
    }
    return out;
}

}  // namespace kr::phys
