// PhysSystem's slots, shapes, joints and material table, and the creation of
// the world bodies and joints that new slots wait for.
#include <cmath>
#include <cstdio>

#include "physics/convex_decompose.h"
#include "physics/convex_decompose_steps.h"
#include "physics/phys_system.h"
#include "physics/rigid_shape.h"

namespace kr::phys {

using namespace kerva::cpu;

namespace {

// Carries a body from request to removal. set_body fills a slot and marks it live, setters and
// add_joint add to it, and create_pending later builds the world body from slot and shape, then
// the joints. body_slot leads from a world body back to its slot and must change together with
// BodySlot::body. Shapes are kept by index and shared by slots, and the material table feeds both
// the cell tests and class_map.
constexpr double kPixelsPerUnit = 10.0;
// Goes through float on purpose of value: the result is the single-precision 0.01, slightly
// different from the double 0.01.
constexpr double kSkin = double(0.01f);
constexpr uint16_t kBodyCategory = 2;
constexpr uint16_t kMaskAll = 0xFFFF;
constexpr uint16_t kMaskSinking = 0xFFFB;  // everything but the powder layer
// One entry for each value of the 16-bit material index that solid and liquid take from a cell.
constexpr size_t kClassMapSize = 65536;

}  // namespace

// The 64-bit FNV-1a hash over the four bytes of the key, lowest first, so the result does not
// depend on the machine's byte order.
size_t Fnv1aKey32::operator()(int32_t key) const {
    uint64_t h = 14695981039346656037ull;
    // Unsigned, so that negative keys shift in zeros.
    const auto k = uint32_t(key);
    for (int i = 0; i < 4; ++i) {
        h ^= (k >> (8 * i)) & 0xFFu;
        h *= 1099511628211ull;
    }
    return size_t(h);
}

PhysSystem::PhysSystem()
    : switches(physics_switches()),
      layers_{TerrainLayer(world_, kTerrainPowderKind), TerrainLayer(world_, kTerrainSolidKind),
              TerrainLayer(world_, kTerrainSolidKind)} {
    // Positive y is down. 12 units are 120 pixels per second squared, or 1/30 pixel per frame
    // squared.
    world_.gravity = {0.0, 12.0};
}

uint32_t PhysSystem::Window::word(int x, int y) const {
    if (!cells || !inside(x, y)) return 0;
    // Rows follow one another: with w = 64, the cell 5 right of and 2 below the corner is entry 2
    // * 64 + 5 = 133.
    return cells[size_t(y - y0) * size_t(w) + size_t(x - x0)];
}

bool PhysSystem::solid(const Window& win, int x, int y) const {
    // Needed although word checks too: it returns 0 outside, which would be looked up as material
    // 0.
    if (!win.inside(x, y)) return false;
    const uint32_t m = win.word(x, y) & 0xFFFFu;
    // An index beyond the table counts as empty.
    return m < materials.size() && (materials[m].collides || materials[m].powder);
}

bool PhysSystem::liquid(const Window& win, int x, int y) const {
    if (!win.inside(x, y)) return false;
    const uint32_t m = win.word(x, y) & 0xFFFFu;
    return m < materials.size() && materials[m].liquid;
}

// The pointer leads into slots, so it must not be kept across a set_body call, which may grow the
// vector and move every slot.
BodySlot* PhysSystem::live_slot(int slot) {
    if (slot < 0 || size_t(slot) >= slots.size() || !slots[size_t(slot)].live) return nullptr;
    return &slots[size_t(slot)];
}

const BodySlot* PhysSystem::live_slot(int slot) const {
    if (slot < 0 || size_t(slot) >= slots.size() || !slots[size_t(slot)].live) return nullptr;
    return &slots[size_t(slot)];
}

// The pointer is good until add_shape next appends to shapes.
const PhysShape* PhysSystem::slot_shape(const BodySlot& s) const {
    if (s.shape < 0 || size_t(s.shape) >= shapes.size()) return nullptr;
    return &shapes[size_t(s.shape)];
}

double PhysSystem::shape_radius(const BodySlot& s, double missing) const {
    const PhysShape* shape = slot_shape(s);
    return shape ? shape->radius : missing;
}

// Only bodies made by create_slot_body are in the map.
int PhysSystem::slot_of_body(int body) const {
    const auto it = body_slot.find(body);
    return it == body_slot.end() ? -1 : it->second;
}

// Like make_static, needs a world body: s.body must be 0 or more, which callers check first.
void PhysSystem::make_dynamic(BodySlot& s) { world_.set_body_type(s.body, BodyType::dynamic, {}); }

void PhysSystem::make_static(BodySlot& s) { world_.set_body_type(s.body, BodyType::static_body, {}); }

// Starts the slot afresh, so setters and add_joint must come after it; what they stored before is
// lost. The world body itself is made later, by create_pending.
void PhysSystem::set_body(int slot, int shape, double pivot_x, double pivot_y, double start_x, double start_y) {
    if (slot < 0) return;
    if (size_t(slot) >= slots.size()) slots.resize(size_t(slot) + 1);
    // Must precede the reset, which would lose the index and leave the old body in the world
    // without a slot.
    if (slots[size_t(slot)].body >= 0) destroy_body(slot);
    // Taken only after the resize, which may move the slots.
    BodySlot& s = slots[size_t(slot)];
    s = BodySlot{};
    s.shape = shape;
    s.pivot_x = pivot_x;
    s.pivot_y = pivot_y;
    s.start_x = start_x;
    s.start_y = start_y;
    s.conversion.born_tick = int32_t(tick);
    s.sink = switches.all_sink ? 1 : 0;
    s.live = 1;
}

// A valid shape_id replaces that shape; any other value appends one, and the index used is
// returned. World bodies built earlier keep their old fixtures, as the vertices were copied into
// them, but slot_shape gives them the new centroid and radius.
int PhysSystem::add_shape(const RigidShape& shape, int shape_id) {
    PhysShape stored;
    stored.polygons = decompose_mask(shape.mask.data(), shape.width, shape.height, 1.0f, 6);
    // The minimum starts at the far edge and the maximum at 0, so the first point sets both. A
    // mask without polygons leaves the bounds inverted.
    stored.min_x = shape.width;
    stored.min_y = shape.height;
    for (const auto& poly : stored.polygons) {
        for (const DPoint& p : poly) {
            stored.min_x = std::min(stored.min_x, p.x);
            stored.min_y = std::min(stored.min_y, p.y);
            stored.max_x = std::max(stored.max_x, p.x);
            stored.max_y = std::max(stored.max_y, p.y);
        }
    }
    stored.centroid_x = shape.centroid_x;
    stored.centroid_y = shape.centroid_y;
    stored.pixel_count = shape.pixel_count;
    stored.radius = shape.radius;
    stored.outline = shape.outline;

    if (switches.shape_area) {
        int set = 0;
        for (const uint8_t m : shape.mask) set += m != 0;
        double area = 0.0;
        // The sum is twice the area, so it is halved. Set against the pixel count, it shows how
        // closely the polygons cover the mask.
        for (const auto& poly : stored.polygons) area += signed_area2(poly) / 2.0;
        std::printf("shape %dx%d: %d pixels, %zu polygons, area %.2f%c", shape.width, shape.height, set,
                    stored.polygons.size(), area, '\n');
        for (const auto& poly : stored.polygons) {
            std::printf("   poly");
            for (const DPoint& p : poly) std::printf(" (%.2f,%.2f)", p.x, p.y);
            std::printf("\n");
        }
    }

    if (shape_id >= 0 && size_t(shape_id) < shapes.size()) {
        shapes[size_t(shape_id)] = std::move(stored);
        return shape_id;
    }
    shapes.push_back(std::move(stored));
    return int(shapes.size()) - 1;
}

// Both slots must be live, but neither needs a world body yet: the joint waits in the first slot
// until both have one.
bool PhysSystem::add_joint(int slot, int other, double anchor_x, double anchor_y, double break_force, int kind,
                           int joint_id) {
    BodySlot* s = live_slot(slot);
    if (!s || !live_slot(other)) return false;
    s->joints.push_back({other, anchor_x, anchor_y, break_force, kind, joint_id});
    return true;
}

void PhysSystem::destroy_body(int slot) {
    if (slot < 0 || size_t(slot) >= slots.size()) return;
    BodySlot& s = slots[size_t(slot)];
    if (s.body >= 0) {
        // Goes first, while s.body still names the entry, so no lookup can lead from a destroyed
        // body to this slot.
        body_slot.erase(s.body);
        world_.destroy_body(s.body, {});
    }
    // Also drops live and the waiting joints. The slot stays in the vector, so other ids keep
    // their meaning.
    s = BodySlot{};
}

void PhysSystem::set_materials(std::vector<MaterialPhys> table) {
    materials = std::move(table);
    if (class_map.size() < kClassMapSize) class_map.resize(kClassMapSize);
    // Clears every class, so a shorter table leaves nothing behind from a longer one.
    std::fill(class_map.begin(), class_map.begin() + kClassMapSize, uint8_t(0));
    for (size_t i = 0; i < materials.size() && i < kClassMapSize; ++i) {
        const MaterialPhys& m = materials[i];
        // Class 2 is powder that collides, 1 any other colliding material. Powder that does not
        // collide gets 0, although solid accepts it.
        class_map[i] = m.collides ? (m.powder ? 2 : 1) : 0;
    }
}

void PhysSystem::add_explosion(double x, double y, double radius, double edge_strength, double centre_strength) {
    explosions.push_back({x, y, radius, edge_strength, centre_strength});
}

// Empties the queue and adds the velocity each body has now, not at its release. If the body is
// gone the row still comes, with velocity 0.
std::vector<BodyBreak> PhysSystem::take_breaks() {
    std::vector<NailRelease> taken = std::move(nail_releases);
    nail_releases.clear();
    std::vector<BodyBreak> out;
    out.reserve(taken.size());
    for (const NailRelease& r : taken) {
        BodyBreak b{r.slot, r.x, r.y, 0.0, 0.0};
        if (r.slot >= 0 && size_t(r.slot) < slots.size() && slots[size_t(r.slot)].body >= 0) {
            const WorldBody& wb = world_.bodies[size_t(slots[size_t(r.slot)].body)];
            b.vx = wb.linear_velocity.x / 6.0;
            b.vy = wb.linear_velocity.y / 6.0;
        }
        out.push_back(b);
    }
    return out;
}

// The shape index must be valid, which create_pending checks. The body is made dynamic in every
// case and turned static at the end if the slot asks for it.
void PhysSystem::create_slot_body(int slot_id) {
    BodySlot& s = slots[size_t(slot_id)];
    const PhysShape& shape = shapes[size_t(s.shape)];
    BodyDef def;
    def.type = BodyType::dynamic;
    def.position = {s.start_x / kPixelsPerUnit, s.start_y / kPixelsPerUnit};
    def.angle = s.start_angle;
    def.linear_velocity = {s.start_vx * 6.0, s.start_vy * 6.0};
    def.angular_velocity = s.start_omega * 60.0;
    def.allow_sleep = s.allow_sleep;
    def.awake = 1;
    def.fixed_rotation = s.fixed_rotation;
    def.bullet = s.bullet;
    def.active = 1;
    const int body = world_.create_body(def);
    // The slot is unchanged, so the next create_pending tries again.
    if (body < 0) return;

    int made = 0;
    for (const auto& poly : shape.polygons) {
        FixturePiece piece;
        piece.radius = kSkin;
        // Mask pixels become units from the pivot: x = 14 with a pivot at 4 gives 1.0.
        for (const DPoint& p : poly)
            piece.vertices.push_back({(p.x - s.pivot_x) / kPixelsPerUnit, (p.y - s.pivot_y) / kPixelsPerUnit});
        WorldFixture f;
        f.pieces.push_back(std::move(piece));
        f.friction = s.friction;
        f.restitution = s.restitution;
        f.density = s.density;
        f.category_bits = kBodyCategory;
        f.mask_bits = s.sink ? kMaskSinking : kMaskAll;
        f.group = int16_t(s.group);
        made += world_.create_fixture(body, std::move(f), {}) >= 0;
    }
    // No polygon gave a fixture, so the body is removed. Clearing live keeps create_pending from
    // trying again each time.
    if (made == 0) {
        world_.destroy_body(body, {});
        s.live = 0;
        return;
    }
    s.body = body;
    body_slot[body] = slot_id;
    WorldBody& wb = world_.bodies[size_t(body)];
    // Written again, so the start values hold whatever adding the fixtures did to the velocity.
    wb.linear_velocity = def.linear_velocity;
    wb.angular_velocity = def.angular_velocity;
    // Has to follow the assignment of s.body, which make_static uses.
    if (s.nailed || s.is_static) make_static(s);
}

// Makes each waiting joint whose other body exists; the rest stay in the list for a later call.
void PhysSystem::create_slot_joints(BodySlot& s) {
    for (size_t i = 0; i < s.joints.size();) {
        // A copy, since the entry is erased below.
        const BodyJoint j = s.joints[i];
        const BodySlot* other = j.other >= 0 && size_t(j.other) < slots.size() ? &slots[size_t(j.other)] : nullptr;
        if (!other || other->body < 0) {
            ++i;
            continue;
        }
        JointDef def;
        def.kind = j.kind == kJointCorpseWeld ? JointKind::weld : JointKind::revolute;
        if (j.kind == kJointCorpseWeld) {
            def.frequency = 0.05;
            def.damping_ratio = 0.0;
        }
        def.body_a = s.body;
        def.body_b = other->body;
        // The present angle between the bodies becomes the joint's zero, so it starts without a
        // twist.
        def.reference_angle = world_.bodies[size_t(other->body)].sweep.a - world_.bodies[size_t(s.body)].sweep.a;
        if (j.kind == kJointRelativeToStart) {
            def.local_anchor_a = {j.anchor_x / kPixelsPerUnit, j.anchor_y / kPixelsPerUnit};
            // Moves the anchor from this start position to the other's: anchor 5 with starts at
            // 100 and 90 is 15 pixels, or 1.5 units, from the other origin.
            def.local_anchor_b = {(j.anchor_x + s.start_x - other->start_x) / kPixelsPerUnit,
                                  (j.anchor_y + s.start_y - other->start_y) / kPixelsPerUnit};
        } else {
            // Both shapes share the mask's coordinates, so each side subtracts its own pivot:
            // anchor 20 with pivots 8 and 14 gives 1.2 and 0.6.
            def.local_anchor_a = {(j.anchor_x - s.pivot_x) / kPixelsPerUnit, (j.anchor_y - s.pivot_y) / kPixelsPerUnit};
            def.local_anchor_b = {(j.anchor_x - other->pivot_x) / kPixelsPerUnit,
                                  (j.anchor_y - other->pivot_y) / kPixelsPerUnit};
        }
        const int joint = world_.create_joint(def, false);
        if (joint >= 0) {
            // Lets the motor functions find the joint by its id; a negative id stays unregistered.
            if (j.joint_id >= 0) joint_index[j.joint_id] = joint;
            // Corpse joints use fixed limits and ignore break_force. For the others, a break_force
            // of 0 sets no limit.
            if (j.kind == kJointCorpseHinge || j.kind == kJointCorpseWeld)
                world_.set_joint_break(joint, j.kind, 1.0f, 1.4142135f, 0.0f, false);
            else if (j.break_force > 0.0)
                world_.set_joint_break(joint, 1, float(j.break_force), 0.0f, 0.0f, false);
        }
        // Runs even if create_joint failed, so a joint is tried once. The next entry moves into
        // place i, hence no increment.
        s.joints.erase(s.joints.begin() + std::ptrdiff_t(i));
    }
}

// Bodies come first, in a pass of their own, so a joint from slot 0 to slot 5 can be made in the
// same call. A slot whose shape is not stored yet keeps waiting.
void PhysSystem::create_pending() {
    for (size_t i = 0; i < slots.size(); ++i) {
        const BodySlot& s = slots[i];
        if (s.live && s.body < 0 && s.shape >= 0 && size_t(s.shape) < shapes.size()) create_slot_body(int(i));
    }
    for (BodySlot& s : slots) {
        if (s.body >= 0 && !s.joints.empty()) create_slot_joints(s);
    }
}

}  // namespace kr::phys
