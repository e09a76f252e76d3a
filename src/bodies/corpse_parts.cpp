/*
 * Builds a corpse from ragdoll pictures, giving each usable one an entity slot, its rigid body
 * and, for a bleeding creature, a spray. make_corpse drives it: it reads a picture through the
 * cache, evicts old corpses when the store is full, takes a freed or new slot, writes and uploads
 * the slot's record, and then calls makeRigid. Only after that can set_up_part_bodies find the
 * bodies by their owner, and join_parts has to wait until all parts exist. CorpseState carries the
 * groups, the count and the freed slots from one death to the next.
 */
#include "bodies/corpse_parts.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "behaviours/entity_slot_uploads.h"
#include "bodies/part_slots.h"
#include "bodies/physics_state.h"
#include "data/loose_path.h"
#include "data/material_table.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"
#include "lua/random_unit.h"
#include "physics/body_material.h"
#include "physics/phys_records.h"
#include "physics/rigid_body_table.h"

namespace kr {

namespace {

constexpr uint32_t kSolidAlpha = 0x80000000u;  // alpha of at least 128
constexpr uint32_t kAnyAlpha = 0x1000000u;     // alpha of at least 1
constexpr uint32_t kBurningPixel = 0x80640000u;
constexpr float kNeverBurns = 1e9f;
constexpr double kBloodMassMin = 0.009999999776;

struct PartPixels {
    std::vector<uint32_t> words;
    int width = 0, height = 0;
    int pivot_x = 0, pivot_y = 0;
    int solid = 0;  // pixels with alpha of at least 128
};

struct CorpsePart {
    int body = -1;
    int slot = -1;
    std::vector<std::pair<int, int>> pixels;  // (column, row) with alpha above 0, rows first
};

// The picture's pixels, each row reversed for a flipped creature, with the pivot that stays at the position.
PartPixels part_pixels(const Image& image, bool flipped, int origin_x, int origin_y) {
    // Mirroring moves column c to width - 1 - c, and the pivot with it: in a picture 10 wide,
    // origin 3 becomes 6.
    PartPixels p{image.pixels, image.width, image.height, flipped ? image.width - origin_x - 1 : origin_x, origin_y};
    if (flipped)
        for (int row = 0; row < p.height; ++row)
            std::reverse(p.words.begin() + ptrdiff_t(row) * p.width, p.words.begin() + ptrdiff_t(row + 1) * p.width);
    p.solid = int(std::count_if(p.words.begin(), p.words.end(), [](uint32_t w) { return (w & kSolidAlpha) != 0; }));
    return p;
}

// The oldest corpses go, each slot freed and kept for the new parts, until fewer than 640 parts are stored.
void evict_old_corpses(CorpseMaker& m) {
    CorpseState& c = m.physics.corpses;
    // Whole corpses are removed from the front. The corpse being built is not yet in
    // corpse_groups, so its own parts cannot be evicted, and it may take the count past the limit
    // until the next death.
    while (c.corpse_part_count >= kCorpsePartsKept && !c.corpse_groups.empty()) {
        for (const int slot : c.corpse_groups.front()) {
            // A body still owned by this slot would be taken for one of the next part's in
            // set_up_part_bodies.
            if (m.physics.table) m.physics.table->remove_owner(slot);
            free_entity_gpu_slot(m.slots, slot);
            c.free_part_slots.push_back(slot);
        }
        c.corpse_part_count -= int(c.corpse_groups.front().size());
        c.corpse_groups.pop_front();
    }
}

// Mean direction of the solid pixels from the pivot, (0, 0) when they sit on it.
std::pair<float, float> spray_direction(const PartPixels& p) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int row = 0; row < p.height; ++row)
        for (int col = 0; col < p.width; ++col)
            if ((p.words[size_t(row) * p.width + col] & kSolidAlpha) != 0) {
                sx += col;
                sy += row;
                ++n;
            }
    if (n == 0) return {0, 0};
    const double dx = sx / n - p.pivot_x, dy = sy / n - p.pivot_y, len = std::hypot(dx, dy);
    return len > 0.0001 ? std::pair<float, float>{float(dx / len), float(dy / len)} : std::pair<float, float>{0, 0};
}

// The blood a part holds and sprays from its first frame.
void add_blood_spray(CorpseMaker& m, const CorpseRequest& r, EntityState& e, const PartPixels& p, double mass,
                     double total) {
    std::mt19937& rng = m.rng;
    const float reserve_draw = float(random_unit(rng));
    e.ex7.y = float(corpse_liquid_reserve(reserve_draw, r.gore, 2, mass, total, r.absolute_blood));
    e.ex7.z = float(r.blood_material + 1);
    e.ex7.w = 0;
    e.ex3.y = r.blood_colour;
    const auto [sx, sy] = spray_direction(p);
    double u[8];
    for (double& d : u) d = random_unit(rng);
    const double kx = sx * (0.85 + 0.29999995 * u[0]), ky = sy * (0.85 + 0.29999995 * u[1]);
    const double speed = (360 + 840 * u[2]) * mass * (0.7 + 0.4 * u[3]);
    // For each axis a smaller and a larger magnitude, 0.8 to 1.0 and 1.0 to 1.2 times the same
    // product. The eight draws are made in advance, so their order is fixed.
    e.ex = {float((0.8 + 0.19999999 * u[4]) * kx * speed), float((1.0 + 0.20000005 * u[5]) * kx * speed),
            float((0.8 + 0.19999999 * u[6]) * ky * speed), float((1.0 + 0.20000005 * u[7]) * ky * speed)};
    const int frame = m.slots.frame;
    // int truncates towards zero: a draw of 0.3 gives int(-0.6) = 0, 0.7 gives int(-1.4) = -1, so
    // the stamp is this frame or the next.
    e.ex2 = {float(frame - int(-2 * random_unit(rng))), 1.0f, r.cosmetic_blood ? 1.0f : 0.0f, float(mass)};
    e.ex6 = {sx, sy, float(frame - int(-2 * random_unit(rng))), e.ex6.w};
}

// Step 9.9: the part's bodies take the corpse's group, material, burning pixels and launch.
void set_up_part_bodies(CorpseMaker& m, const CorpseRequest& r, int slot, const PartPixels& p, int group,
                        bool burning, std::vector<CorpsePart>& parts) {
    RigidBodyTable& table = *m.physics.table;
    const EntityState& dead = *r.dead;
    const bool strong = (dead.ex3.w & 0x10) != 0;
    const double speed = strong ? 2.4 : 0.9;
    double hx = dead.aux.z * 0.001, hy = dead.aux.w * 0.001;
    const double hit = std::hypot(hx, hy);
    // With hardly any hit the direction falls back to (0, -0.3), a slight push upwards; otherwise
    // only the hit's direction counts, not its strength.
    if (hit > 0.01) {
        hx /= hit;
        hy /= hit;
    } else {
        hx = 0;
        hy = -0.3;
    }
    const MaterialDef* mat = r.material;
    for (int body = 0; body < *table.count; ++body) {
        if (table.is_free(body) || table.record(body).owner != slot) continue;
        table.set_collision_group(body, group, true);
        if (mat) {
            if (mat->prop_int("burnable", 0) != 0) {
                const float fire_hp = mat->prop_float("fire_hp", 0);
                EntityState& e = m.slots.ents[size_t(slot)];
                e.ex5.x = fire_hp < 0 ? kNeverBurns : fire_hp + 1;
                e.ex5.y = mat->prop_float("autoignition_temperature", 100);
                e.ex5.z = float(mat->index + 1);
                // make_corpse uploaded the slot before its body was set up, so these three floats,
                // x to z, need their own upload.
                upload_host_ent(m.slots, slot, ent_offset::ex5, 12);
            }
            m.physics.body_tables.materials[body] = mat->index;
        }
        // The state block has a fixed size, and a larger picture gets no burning pixels. Otherwise
        // about one visible pixel in three burns.
        if (burning && mat && p.width * p.height <= int(kBodyPixelBlockWords)) {
            std::vector<uint32_t> states(kBodyPixelBlockWords, 0);
            for (int i = 0; i < p.width * p.height; ++i)
                if (p.words[size_t(i)] >= kAnyAlpha && m.rng() % 3 == 0) states[size_t(i)] = kBurningPixel;
            if (m.write_body_pixels) m.write_body_pixels(body, states);
        }
        CorpsePart part{body, slot, {}};
        for (int row = 0; row < p.height; ++row)
            for (int col = 0; col < p.width; ++col)
                if (p.words[size_t(row) * p.width + col] >= kAnyAlpha) part.pixels.emplace_back(col, row);
        apply_body_material(m.physics.body_tables, table, m.materials, body, mat, int(part.pixels.size()));
        double u[5];
        for (double& d : u) d = random_unit(m.rng);
        const double omega = (u[0] - 0.5) * (strong ? 0.5 : 0.3);
        // y grows downwards, so each part is thrown up by 0.4 to 1.0 on top of the hit's share.
        // For vx, a strong hit straight to the right gives between 1.2 - 0.35 = 0.85 and 3.6 +
        // 0.35 = 3.95.
        const double vy = (u[2] + 0.5) * speed * hy - 0.4 - 0.6 * u[1];
        const double vx = (u[4] + 0.5) * speed * hx + (u[3] - 0.5) * 0.7;
        table.set_velocity(body, vx, vy, omega);
        parts.push_back(std::move(part));
    }
}

// Step 10: neighbouring parts join at every pixel both pictures hold.
void join_parts(CorpseMaker& m, const std::vector<CorpsePart>& parts) {
    if (parts.size() < 2) return;
    // Drawn once, so all joints of a corpse are of one kind, three times in four welds.
    const int kind = random_unit(m.rng) < 0.75 ? phys::kJointCorpseWeld : phys::kJointCorpseHinge;
    const double value = m.no_joint_break ? 0.0 : 1.0;
    for (size_t i = 0; i < parts.size(); ++i) {
        // Pixels are compared by column and row, so the pictures need one common layout, and one
        // width when mirrored. 12 shared pixels give 12 joints between the two bodies.
        const std::set<std::pair<int, int>> held(parts[i].pixels.begin(), parts[i].pixels.end());
        for (size_t j = i + 1; j < parts.size(); ++j)
            for (const auto& [col, row] : parts[j].pixels)
                if (held.count({col, row}))
                    m.physics.table->add_joint(parts[i].body, parts[j].body, col, row, value, kind, -1);
    }
}

}  // namespace

int corpse_liquid_reserve(float r, float multiplier, float factor, double amount, double total, int absolute) {
    const double a = absolute >= 0 && total > 0 ? amount / total * absolute : amount * 1000;
    // A part with 30 of 120 solid pixels and an absolute amount of 400 starts from 100; gore 1 and
    // factor 2 make it 200, and r spreads that from about 160 to 240. The product is truncated
    // first, so a gore of 0.4 gives int(0.8) = 0 and no blood.
    const int scaled = int(a) * int(multiplier * factor);
    return int(float(scaled) * (0.8f + 0.40000004f * r));
}

const Image& ragdoll_image(CorpseMaker& m, const std::string& path) {
    std::map<std::string, Image>& images = m.physics.corpses.ragdoll_images;
    auto it = images.find(path);
    // A refused path is stored as an empty image too, so it is not tried again. The returned
    // reference stays valid when more pictures are added, as a std::map does not move its
    // elements.
    if (it == images.end())
        it = images.emplace(path, m.wak && is_data_or_mods_path(path) ? load_image_argb(*m.wak, path) : Image{})
                 .first;
    return it->second;
}

std::vector<int> make_corpse(CorpseMaker& m, const CorpseRequest& r) {
    GpuSlots& s = m.slots;
    GpuEntityTable& t = s.table;
    PhysicsState& physics = m.physics;
    CorpseState& corpses = physics.corpses;
    const EntityState& dead = *r.dead;
    const bool flipped = dead.st.y < 0;
    const int group = ++physics.make_rigid_state.body_collision_group_counter;
    const bool burning = dead.ex4.w > 0 || (dead.ex3.w & 4) != 0;
    const double density = r.material ? r.material->prop_float("density", 1) : 1.0;
    double total = 0;
    // The total is needed only to share out an absolute amount; otherwise it stays 0 and
    // corpse_liquid_reserve uses the part's mass alone.
    if (r.absolute_blood >= 0)
        for (const std::string& path : r.images)
            for (const uint32_t w : ragdoll_image(m, path).pixels) total += (w & kSolidAlpha) != 0 ? 1 : 0;

    std::vector<int> slots;
    std::vector<CorpsePart> parts;
    for (const std::string& path : r.images) {
        const Image& image = ragdoll_image(m, path);
        const PartPixels p = part_pixels(image, flipped, r.origin_x, r.origin_y);
        // Missing pictures, 0 x 0, drop out here, as do those with a single solid pixel.
        if (p.solid <= 1) continue;
        evict_old_corpses(m);
        const bool popped = !corpses.free_part_slots.empty();
        const int reuse = popped ? corpses.free_part_slots.back() : -1;
        if (popped) corpses.free_part_slots.pop_back();
        // The room is checked before the pixels go into the atlas, so that a part refused leaves nothing.
        const std::string key = flipped ? path + "|f" : path;
        // Pixels already in the atlas under this key need no new room. The mirrored picture has a
        // key of its own because its words differ.
        const size_t new_words = t.named_pixels.count(key) ? 0 : size_t(p.width) * size_t(p.height);
        if ((!popped && !body_slot_room(t)) ||
            m.uploads.atlas_capacity_words < t.atlas.size() + new_words) {
            // The slot goes back on the list, or it would be lost to later corpses.
            if (popped) corpses.free_part_slots.push_back(reuse);
            continue;
        }
        const int offset = t.add_pixels(key, p.words);
        int sprite = -1;
        const int slot = t.put_entity(offset, p.width, p.height, p.pivot_x, p.pivot_y, dead.a.x, dead.a.y, reuse,
                                      sprite);
        if (!is_ent_slot(slot)) {
            if (popped) corpses.free_part_slots.push_back(reuse);
            continue;
        }
        // A reused slot may still carry its former occupant's entity and marks.
        s.slot_entities[size_t(slot)] = 0;
        for (std::vector<uint8_t>& marks : s.kill_marks) marks[size_t(slot)] = 0;
        EntityState& e = t.ents[size_t(slot)];
        e.ex10 = {dead.a.x, dead.a.y, dead.a.x, dead.a.y};
        // 250 solid pixels at density 2 weigh 5.
        const double mass = p.solid / 100.0 * density;
        if (r.blood_material + 1 > 0 && r.blood && mass >= kBloodMassMin)
            add_blood_spray(m, r, e, p, mass, total / 100 * density);
        upload_new_body_slot(s, m.uploads, slot, sprite);
        if (physics.make_rigid) physics.make_rigid(slot);
        if (physics.table) set_up_part_bodies(m, r, slot, p, group, burning, parts);
        slots.push_back(slot);
    }
    if (physics.table) join_parts(m, parts);
    corpses.corpse_groups.push_back(slots);
    corpses.corpse_part_count += int(slots.size());
    return slots;
}

}  // namespace kr
