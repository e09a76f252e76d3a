/*
 * Keeps the rigid body records and their shapes in two buffers supplied by the caller, and passes
 * changes on to the CPU physics system when one is attached. bind has to come first; then a shape
 * is added before the bodies that use it, and bodies before their joints. A body has the same
 * index in the table and in the system. With a system attached, pull_poses brings its results back
 * into the records; without one, blasts and pushes change the record velocities directly.
 */
#include "physics/rigid_body_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "physics/phys_system.h"
#include "physics/rigid_shape.h"

namespace kr {

namespace {

// The flags copy_properties takes from the source; the target keeps its own state in the other
// bits, such as nailed and bullet.
constexpr uint32_t kCopiedFlags = rigid_flag::sink | rigid_flag::not_platform | rigid_flag::chunk;
constexpr float kSurfaceNailStrength = 14.0f;

// One word per mask pixel and two per outline point: a 10 x 8 mask with 12 points needs 80 + 24 =
// 104 words. The 64-bit arguments keep the product from wrapping at 32 bits.
uint64_t shape_need(uint64_t w, uint64_t h, uint64_t outline_points) { return w * h + 2 * outline_points; }

bool is_corpse_joint(int kind) { return kind == phys::kJointCorpseHinge || kind == phys::kJointCorpseWeld; }

void set_flag(uint32_t& flags, uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

}  // namespace

// Clears the count block only. Old record bytes stay in the buffer, but add_body resets each
// record before the count covers it. Both buffers must outlive their use through this table.
void RigidBodyTable::bind(void* rigid_host, void* rigid_shapes) {
    auto* host = static_cast<uint8_t*>(rigid_host);
    std::memset(host, 0, kRigidCountBlockBytes);
    count = reinterpret_cast<int32_t*>(host);
    records = reinterpret_cast<RigidBodyRecord*>(host + kRigidCountBlockBytes);
    words = static_cast<uint32_t*>(rigid_shapes);
    // Index of the next unused word, counted from the start of the buffer, so the shape data
    // begins behind the header block.
    shape_words = kRigidShapeWordsFirst;
    shape_count = 0;
    shape_epoch = 0;
    shape_in_use.clear();
    shape_info.clear();
}

bool RigidBodyTable::can_add_body() const {
    if (*count <= int32_t(kRigidBodiesMax) - 1) return true;
    for (int i = 0; i < *count; ++i)
        if (is_free(i)) return true;
    return false;
}

bool RigidBodyTable::shape_fits(int w, int h) const {
    // The outline is not known yet, so the largest one is assumed: a 100 x 50 mask asks for 5000 +
    // 254 = 5254 words.
    const uint64_t need = shape_need(uint64_t(w), uint64_t(h), kRigidOutlineMax);
    if (shape_count < int32_t(kRigidShapesMax) && shape_words + need <= kRigidShapeWords) return true;
    // What a compaction would leave: the shapes of live records.
    std::vector<uint8_t> referenced(size_t(shape_count), 0);
    for (int i = 0; i < *count; ++i)
        if (!is_free(i) && records[i].shape >= 0 && records[i].shape < shape_count)
            referenced[size_t(records[i].shape)] = 1;
    uint64_t used = kRigidShapeWordsFirst;
    int kept = 0;
    for (int k = 0; k < shape_count; ++k) {
        if (!referenced[size_t(k)]) continue;
        const RigidShapeHeader& hd = header(k);
        used += shape_need(uint64_t(hd.width), uint64_t(hd.height), hd.outline_points);
        ++kept;
    }
    // At most 511 kept shapes leave one of the 512 slots for the new one.
    return kept <= int(kRigidShapesMax) - 1 && used + need <= kRigidShapeWords;
}

// Packs the shapes of live records together and releases the other slots. Shape indices stay the
// same, so the records need no change; only the word offsets in the headers move. A shape that no
// live record uses yet is dropped as well, so its body has to be added before another add_shape
// can trigger this.
void RigidBodyTable::compact_shapes() {
    std::vector<uint8_t> referenced(size_t(shape_count), 0);
    for (int i = 0; i < *count; ++i)
        if (!is_free(i) && records[i].shape >= 0 && records[i].shape < shape_count)
            referenced[size_t(records[i].shape)] = 1;
    // Gathered in a separate buffer because slot order need not be word order: a reused low slot
    // can have its words at the far end, and moving in place could overwrite words not yet read.
    std::vector<uint32_t> kept;
    for (int k = 0; k < shape_count; ++k) {
        RigidShapeHeader& hd = header(k);
        if (!referenced[size_t(k)]) {
            hd = RigidShapeHeader{};
            continue;
        }
        const uint64_t mask_words = uint64_t(hd.width) * uint64_t(hd.height);
        const uint64_t outline_words = 2 * uint64_t(hd.outline_points);
        const uint32_t mask_at = kRigidShapeWordsFirst + uint32_t(kept.size());
        kept.insert(kept.end(), words + hd.mask_word, words + hd.mask_word + mask_words);
        const uint32_t outline_at = kRigidShapeWordsFirst + uint32_t(kept.size());
        kept.insert(kept.end(), words + hd.outline_word, words + hd.outline_word + outline_words);
        hd.mask_word = mask_at;
        hd.outline_word = outline_at;
    }
    std::copy(kept.begin(), kept.end(), words + kRigidShapeWordsFirst);
    shape_words = kRigidShapeWordsFirst + kept.size();
    shape_in_use = std::move(referenced);
    // Word offsets read from a header under an earlier epoch may no longer hold.
    ++shape_epoch;
}

// Stores the shape in the lowest unused slot and returns its index, or -1 when there is no room
// even after a compaction.
int RigidBodyTable::add_shape(const RigidShape& shape) {
    const uint64_t points = shape.outline.size();
    const uint64_t need = shape_need(uint64_t(shape.width), uint64_t(shape.height), points);
    auto first_free = [this]() -> int {
        for (int k = 0; k < shape_count; ++k)
            if (!shape_in_use[size_t(k)]) return k;
        return -1;
    };
    auto full = [&](int free_slot) {
        return (free_slot < 0 && shape_count >= int32_t(kRigidShapesMax)) || shape_words + need > kRigidShapeWords;
    };
    int n = first_free();
    // Removing bodies does not release their shapes at once; that waits until slots or words run
    // out. The slot search is repeated because the compaction may have opened one.
    if (full(n)) {
        compact_shapes();
        n = first_free();
    }
    if (full(n)) return -1;
    if (n < 0) {
        // shape_count, shape_in_use and shape_info grow together, so an index below the count is
        // valid in both vectors.
        n = shape_count++;
        shape_in_use.push_back(0);
        shape_info.push_back(ShapeInfo{});
    }
    shape_in_use[size_t(n)] = 1;

    const uint32_t mask_at = uint32_t(shape_words);
    const uint32_t outline_at = mask_at + uint32_t(shape.width) * uint32_t(shape.height);
    uint32_t* out = words + mask_at;
    // The mask must hold exactly width x height values, since the header's outline offset is
    // worked out from the dimensions while this pointer moves on by the mask's real length.
    for (const uint8_t m : shape.mask) *out++ = m ? 1u : 0u;
    for (const phys::DPoint& p : shape.outline) {
        const float xy[2] = {float(p.x), float(p.y)};
        // Copies the bits of the floats into the integer words without converting their values.
        std::memcpy(out, xy, sizeof xy);
        out += 2;
    }
    RigidShapeHeader& hd = header(n);
    hd = RigidShapeHeader{};
    hd.width = shape.width;
    hd.height = shape.height;
    hd.mask_word = mask_at;
    hd.outline_word = outline_at;
    hd.outline_points = uint32_t(points);
    hd.centroid_x = float(shape.centroid_x);
    hd.centroid_y = float(shape.centroid_y);
    hd.pixel_count = float(shape.pixel_count);
    hd.moment = float(shape.moment);
    hd.radius = float(shape.radius);
    shape_words += need;
    shape_info[size_t(n)] =
        ShapeInfo{float(shape.radius), float(shape.pixel_count), float(shape.centroid_x), float(shape.centroid_y)};
    if (phys) phys->add_shape(shape, n);
    return n;
}

// Takes the lowest free record before it extends the count. Returns -1 for a shape index out of
// range or when the records are used up.
int RigidBodyTable::add_body(int shape, int owner, double pivot_x, double pivot_y, double world_x, double world_y) {
    if (shape < 0 || shape >= shape_count) return -1;
    int index = -1;
    for (int i = 0; i < *count && index < 0; ++i)
        if (is_free(i)) index = i;
    if (index < 0) {
        if (*count >= int32_t(kRigidBodiesMax)) return -1;
        index = (*count)++;
    }
    const RigidShapeHeader& hd = header(shape);
    RigidBodyRecord& r = records[index];
    // Wipes what the slot's former body left behind, including its free_record flag and its
    // joints.
    r = RigidBodyRecord{};
    r.shape = shape;
    r.owner = owner;
    // Places the pivot on the world point and stores the centroid: with pivot 4, centroid 6.5 and
    // world 100, x becomes 102.5.
    r.x = float(world_x - pivot_x + hd.centroid_x);
    r.y = float(world_y - pivot_y + hd.centroid_y);
    r.prev_x = r.x;
    r.prev_y = r.y;
    r.pivot_x = float(pivot_x);
    r.pivot_y = float(pivot_y);
    if (phys) phys->set_body(index, shape, pivot_x, pivot_y, world_x, world_y);
    return index;
}

bool RigidBodyTable::add_joint(int a, int b, double anchor_x, double anchor_y, double value, int kind, int extra) {
    // The system gets the joint before the record slots are looked at. A joint of the kind tested
    // next lives in the system alone and takes no record slot.
    if (phys) phys->add_joint(a, b, anchor_x, anchor_y, value, kind, extra);
    if (kind == phys::kJointRelativeToStart) return phys != nullptr;
    RigidBodyRecord& ra = records[a];
    RigidBodyRecord& rb = records[b];
    const auto free_joint = [](const RigidBodyRecord& r) {
        for (int k = 0; k < int(kRigidJointSlots); ++k)
            if (r.joint_partner[k] == -1) return k;
        return -1;
    };
    const int i = free_joint(ra);
    const int j = free_joint(rb);
    // Both ends need a free slot before either is written, so no record names a partner that lacks
    // the way back.
    if (i < 0 || j < 0) return false;
    const ShapeInfo& sa = shape_info[size_t(ra.shape)];
    const ShapeInfo& sb = shape_info[size_t(rb.shape)];
    const float ax = float(anchor_x), ay = float(anchor_y);
    // The sign marks corpse joints in the records: a value of 3 is stored as -3, while the system
    // receives 3 along with the kind.
    const float v = float(is_corpse_joint(kind) ? -value : value);
    const auto fill = [ax, ay, v](RigidBodyRecord& r, int k, int partner, const ShapeInfo& own,
                                  const ShapeInfo& other) {
        r.joint_partner[k] = partner;
        // Both masks share the anchor's coordinates. An anchor x of 10 with centroids at 4 and 7
        // gives 6 and 3 in the first record, and 3 and 6 in its partner's.
        r.joint_anchor[k][0] = ax - own.centroid_x;
        r.joint_anchor[k][1] = ay - own.centroid_y;
        r.joint_anchor[k][2] = ax - other.centroid_x;
        r.joint_anchor[k][3] = ay - other.centroid_y;
        r.joint_value[k] = v;
    };
    fill(ra, i, b, sa, sb);
    fill(rb, j, a, sb, sa);
    return true;
}

void RigidBodyTable::remove_owner(int owner) {
    for (int i = 0; i < *count; ++i) {
        if (records[i].owner != owner) continue;
        // The record is only marked and the count does not shrink, so the indices of other bodies
        // stay valid.
        records[i].flags |= rigid_flag::free_record;
        if (phys) phys->destroy_body(i);
    }
}

void RigidBodyTable::set_bullet(int index, bool on) {
    RigidBodyRecord& r = records[index];
    set_flag(r.flags, rigid_flag::bullet, on);
    if (phys) phys->set_bullet(index, on);
}

// The argument works in reverse: true takes the flag away and false sets it. The system is not
// told.
void RigidBodyTable::set_chunk_flag(int index, bool clear) {
    set_flag(records[index].flags, rigid_flag::chunk, !clear);
}

void RigidBodyTable::set_density(int index, double density) {
    records[index].density = float(density);
    if (phys) phys->set_density(index, density);
}

void RigidBodyTable::set_sink(int index) {
    records[index].flags |= rigid_flag::sink;
    if (phys) phys->set_sink(index, true);
}

void RigidBodyTable::set_collision_group(int index, double value, bool on) {
    records[index].group = float(value);
    records[index].group_on = on ? 1.0f : 0.0f;
    if (phys) phys->set_collision_group(index, value);
}

void RigidBodyTable::set_velocity(int index, double vx, double vy, double omega) {
    RigidBodyRecord& r = records[index];
    r.vx = float(vx);
    r.vy = float(vy);
    r.omega = float(omega);
    if (phys) phys->set_velocity(index, vx, vy, omega);
}

void RigidBodyTable::nail(int index, double anchor_x, double anchor_y, double strength, double break_value) {
    RigidBodyRecord& r = records[index];
    r.nail_x = float(anchor_x);
    r.nail_y = float(anchor_y);
    r.nail_strength = float(strength);
    r.nail_break = float(break_value);
    r.flags |= rigid_flag::nailed;
    if (phys) phys->nail(index, anchor_x, anchor_y, strength, break_value);
}

void RigidBodyTable::surface_nail(int index, double anchor_x, double anchor_y, double ray_x, double ray_y,
                                  double break_value) {
    // The plain nail comes first and fills the record; the ray has no field there and goes to the
    // system alone.
    nail(index, anchor_x, anchor_y, kSurfaceNailStrength, break_value);
    if (phys) phys->surface_nail(index, anchor_x, anchor_y, ray_x, ray_y, break_value);
}

// Sleep permission, fixed rotation and the static state have no field in the record, so they take
// effect only through the system.
void RigidBodyTable::set_body_flags(int index, double linear_damping, double angular_damping, bool allow_sleep,
                                    bool fixed_rotation, bool bullet, bool is_static) {
    RigidBodyRecord& r = records[index];
    set_flag(r.flags, rigid_flag::bullet, bullet);
    r.linear_damping = float(linear_damping);
    r.angular_damping = float(angular_damping);
    if (phys)
        phys->set_body_flags(index, linear_damping, angular_damping, allow_sleep, fixed_rotation, bullet, is_static);
}

void RigidBodyTable::set_friction_restitution(int index, double friction, double restitution) {
    records[index].friction = float(friction);
    records[index].restitution = float(restitution);
    if (phys) phys->set_friction_restitution(index, friction, restitution);
}

void RigidBodyTable::copy_properties(int index, const RigidBodyRecord& source) {
    // A copy of its own, so the values hold still even if source is the very record being written.
    const RigidBodyRecord src = source;
    RigidBodyRecord& r = records[index];
    r.friction = src.friction;
    r.restitution = src.restitution;
    if (phys) phys->set_friction_restitution(index, src.friction, src.restitution);
    r.density = src.density;
    if (phys) phys->set_density(index, src.density);
    r.group = src.group;
    r.group_on = src.group_on > 0.5f ? 1.0f : 0.0f;
    if (phys) phys->set_collision_group(index, src.group);
    r.linear_damping = src.linear_damping;
    r.angular_damping = src.angular_damping;
    // With own flags 0x204 (nailed, sink) and source flags 0x10000 (chunk), the result is 0x10004:
    // nailed stays, sink goes and chunk arrives.
    r.flags = (r.flags & ~kCopiedFlags) | (src.flags & kCopiedFlags);
    if (phys) {
        phys->set_sink(index, (src.flags & rigid_flag::sink) != 0);
        phys->set_damping(index, src.linear_damping, src.angular_damping, true);
    }
}

void RigidBodyTable::wake(RigidBodyRecord& r) {
    r.flags &= ~rigid_flag::asleep;
    // Without this reset, the frames at rest counted before the wake would still stand.
    r.sleep_timer = 0;
}

void RigidBodyTable::radial_impulse(double x, double y, double radius, double strength) {
    // With a system attached its velocities are the ones that count, as pull_poses overwrites
    // those in the records.
    if (phys) {
        phys->radial_impulse(x, y, radius, strength);
        return;
    }
    for (int i = 0; i < *count; ++i) {
        if (is_free(i)) continue;
        RigidBodyRecord& r = records[i];
        const ShapeInfo& s = shape_info[size_t(r.shape)];
        // The blast centre counts two pixels lower.
        const double dx = double(r.x) - x;
        const double dy = double(r.y) - y - 2.0;
        const double d = std::hypot(dx, dy);
        const double reach = double(s.radius) + radius;
        if (d > reach) continue;
        // Falls off linearly to 0 at the reach and with the square root of the mass. Shape radius
        // 5, blast radius 15 and distance 10 give half the strength at mass 20, and a quarter at
        // mass 80. Masses below 1 count as 1.
        const double k = std::max(0.0, 1.0 - d / reach) * strength /
                         std::sqrt(std::max(double(s.pixel_count) * double(r.density), 1.0) / 20.0);
        const double ux = d <= 0.001 ? 0.0 : dx / d;
        // A body right at the centre has no direction and would divide by about zero, so it is
        // thrown straight up; y points downward.
        const double uy = d <= 0.001 ? -1.0 : dy / d;
        r.vx = float(r.vx + k * ux);
        r.vy = float(r.vy + k * uy);
        r.omega = float(r.omega + (ux > 0.0 ? 1.0 : -1.0) * k * 0.05);
        wake(r);
    }
}

void RigidBodyTable::push_in_box(double x, double y, double half_size, double impulse_x, double impulse_y,
                                 double largest_change) {
    if (phys) {
        phys->push_in_box(x, y, half_size, impulse_x, impulse_y, largest_change);
        return;
    }
    for (int i = 0; i < *count; ++i) {
        if (is_free(i)) continue;
        RigidBodyRecord& r = records[i];
        const ShapeInfo& s = shape_info[size_t(r.shape)];
        const double reach = double(s.radius) + half_size;
        // Tests each axis by itself, with the shape's radius as a margin around the box; the
        // body's angle plays no part.
        if (std::fabs(double(r.x) - x) > reach || std::fabs(double(r.y) - y) > reach) continue;
        const double m = std::max(0.001, double(s.pixel_count) * double(r.density));
        double ux = impulse_x / m;
        double uy = impulse_y / m;
        const double len = std::hypot(ux, uy);
        // Shortens the change but keeps its direction: (30, 40) has length 50, and a limit of 25
        // makes it (15, 20).
        if (len > largest_change && len > 0.0) {
            ux *= largest_change / len;
            uy *= largest_change / len;
        }
        // World units per second to pixels per frame.
        r.vx = float(r.vx + ux * 10.0 / 60.0);
        r.vy = float(r.vy + uy * 10.0 / 60.0);
        wake(r);
    }
}

void RigidBodyTable::apply_impulse_at(int index, double x, double y, double impulse_x, double impulse_y) {
    // The records have no fallback for this, so without a system the call does nothing.
    if (phys) phys->apply_impulse_at(index, x, y, impulse_x, impulse_y);
}

void RigidBodyTable::wake_in_radius(double x, double y, double radius) {
    if (phys) {
        phys->wake_in_radius(x, y, radius);
        return;
    }
    for (int i = 0; i < *count; ++i) {
        if (is_free(i)) continue;
        RigidBodyRecord& r = records[i];
        if (std::hypot(double(r.x) - x, double(r.y) - y) <= double(shape_info[size_t(r.shape)].radius) + radius)
            wake(r);
    }
}

// Overwrites the motion state of each live record with the system's, so velocities written to a
// record alone are lost here. A body without a valid state in the system keeps its record as it
// was.
void RigidBodyTable::pull_poses() {
    if (!phys) return;
    for (int i = 0; i < *count; ++i) {
        if (is_free(i)) continue;
        const phys::BodyState st = phys->body_state(i);
        if (!st.valid) continue;
        RigidBodyRecord& r = records[i];
        r.x = float(st.x);
        r.y = float(st.y);
        r.angle = float(st.angle);
        r.omega = float(st.omega);
        r.vx = float(st.vx);
        r.vy = float(st.vy);
        r.flags |= rigid_flag::cpu_pose;
        set_flag(r.flags, rigid_flag::asleep, !st.awake);
        // Follows the system in both directions, so a nail that no longer holds there loses its
        // flag here. The size test covers records beyond the system's slot list.
        const bool nailed = size_t(i) < phys->slots.size() && phys->slots[size_t(i)].nailed;
        set_flag(r.flags, rigid_flag::nailed, nailed);
        // Making the previous pose equal to the new one leaves no movement between the two in the
        // record.
        r.prev_x = r.x;
        r.prev_y = r.y;
        r.prev_angle = r.angle;
    }
}

}  // namespace kr
