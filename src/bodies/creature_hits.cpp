/*
 * Turns the overlap of fast bodies and creature boxes into damage. run_creature_hits collects the
 * fast bodies once, then for each living creature slot resets the record if a new entity has moved
 * in, tests the bodies and applies the result. test_body writes the strongest hit to the slot's
 * PhysicsHit, and apply_hit reads it from there. That record outlives the tick: a hit that may not
 * land yet stays pending until it is applied, a stronger one replaces it or the slot changes
 * hands.
 */
#include "bodies/creature_hits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "behaviours/slot_damage.h"
#include "bodies/host_physics.h"
#include "bodies/physics_state.h"
#include "entities/entity_runtime.h"
#include "physics/rigid_body_table.h"

namespace kr {

namespace {

constexpr double kHarmlessSpeed = 5;  // units per second
constexpr int kHitEvery = 20;         // frames between the hits a slot takes, unless one kills

struct FastBody {
    int body = 0;
    double radius = 0;
};

std::vector<FastBody> fast_bodies(const RigidBodyTable& table) {
    std::vector<FastBody> fast;
    for (int i = 0; i < *table.count; ++i) {
        if (table.is_free(i)) continue;
        const RigidBodyRecord& r = table.record(i);
        const double radius = table.header(r.shape).radius;
        if ((std::hypot(r.vx, r.vy) + std::abs(r.omega) * radius) * 6 > kHarmlessSpeed) fast.push_back({i, radius});
    }
    return fast;
}

bool hit_kind(const EntityState& e) {
    return e.st.x >= int32_t(EntityKind::walker) && e.st.x <= int32_t(EntityKind::player) &&
           (e.st.w & ent_flag::freed) == 0;
}

// A new entity in the slot: its hit record afresh and whether its damage model takes physics objects.
void meet_entity(CreatureHitTables& t, EntityRuntime& world, int slot, int entity) {
    t.seen[size_t(slot)] = entity;
    // The fresh record has last_frame at -1000, so the newcomer's first hit does not wait for the
    // previous entity's pause.
    t.hits[size_t(slot)] = PhysicsHit{};
    uint8_t& allowed = t.damage_allowed[size_t(slot)];
    allowed = 0;
    for (const int c : world.get_components(entity, "DamageModelComponent", "", true))
        allowed = world.component_text_or(c, "physics_objects_damage", "") == "1" ? 1 : 0;
}

// The strongest hit of one fast body on the slot's box.
void test_body(PhysicsState& p, const CreatureHitInputs& in, const BodyOwners& owners, int slot, const FastBody& fast,
               int x0, int y0, int x1, int y1) {
    const RigidBodyTable& table = *p.table;
    const RigidBodyRecord& r = table.record(fast.body);
    const RigidShapeHeader& shape = table.header(r.shape);
    const double bx = r.x, by = r.y, R = fast.radius;
    if (bx + R < x0 || bx - R > x1 + 1 || by + R < y0 || by - R > y1 + 1) return;
    const double mass = shape.pixel_count / 100.0 * r.density;
    const double c = std::cos(r.angle), s = std::sin(r.angle);
    const double centre_x = (x0 + x1 + 1) / 2.0, centre_y = (y0 + y1 + 1) / 2.0;
    const float cap = slot == 0 ? player_hit_cap(shape.width, shape.height) : 0;
    PhysicsHit& hit = p.creature_hits.hits[size_t(slot)];
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - bx, dy = y + 0.5 - by;
            // The pixel centre is turned back by the body's angle into its mask. floor matters
            // here: a plain cast would turn -0.3 into 0 and count a pixel outside the mask as its
            // first column.
            const int lx = int(std::floor(c * dx + s * dy + shape.centroid_x));
            const int ly = int(std::floor(-s * dx + c * dy + shape.centroid_y));
            if (lx < 0 || ly < 0 || lx >= shape.width || ly >= shape.height) continue;
            if (table.words[shape.mask_word + uint32_t(ly) * uint32_t(shape.width) + uint32_t(lx)] == 0) continue;
            const double vx = (r.vx - r.omega * dy) * 6, vy = (r.vy + r.omega * dx) * 6;
            const double speed = std::hypot(vx, vy);
            if (in.debug)
                std::printf("frame %d: slot %d overlaps body %d (slot %d) at (%d, %d): %.2f units/s, mass %.2f%c",
                            in.frame, slot, fast.body, r.owner, x, y, speed, mass, '\n');
            // The body passed on its upper bound, but a pixel near its centre can still be slow.
            if (speed <= kHarmlessSpeed) continue;
            const double ddx = centre_x - (x + 0.5), ddy = centre_y - (y + 0.5), d = std::hypot(ddx, ddy);
            // The cosine between the pixel's velocity and the direction to the box centre. A body
            // moving away gives a negative power, which never beats the stored one.
            const double k = d <= 1e-6 ? 0 : (ddx * vx + ddy * vy) / (d * speed);
            // At speed 15, mass 0.4 and a straight hit this is 10 * 10 * 0.4 = 40, or 4 hp; a 12 x
            // 8 body is capped at 8 against the player, or 0.8 hp.
            float power = float(k * (speed - kHarmlessSpeed) * (speed - kHarmlessSpeed) * mass);
            if (cap > 0) power = std::min(power, cap);
            if (!(power > hit.power)) continue;
            hit.power = power;
            hit.vx = float(vx);
            hit.vy = float(vy);
            const bool known = r.owner >= 0 && uint32_t(r.owner) < owners.slot_count &&
                               size_t(r.owner) < in.slot_entities->size();
            hit.source = known ? (*in.slot_entities)[size_t(r.owner)] : 0;
        }
}

// The slot's recorded hit as damage, once in 20 frames unless it kills.
void apply_hit(PhysicsState& p, const CreatureHitInputs& in, const BodyOwners& owners, int slot) {
    PhysicsHit& hit = p.creature_hits.hits[size_t(slot)];
    EntityState& e = owners.ents[size_t(slot)];
    const float damage = hit.power * 0.1f;
    // Power 30 is 3 hp. Within 20 frames of the last hit it waits against a creature with 10 hp
    // but lands at once on one with 2 hp. Returning here keeps the power for a later tick.
    if (!(damage > 0) || (in.frame - hit.last_frame <= kHitEvery && damage < e.hp.x)) return;
    hit.last_frame = in.frame;
    const float mult = damage_multiplier_of(e, "DAMAGE_PHYSICS_HIT");
    if (in.bleed_on_damage)
        in.bleed_on_damage(slot, damage * mult, e.a.x, e.a.y, 2 * hit.vx, 2 * hit.vy, 1, 1.0f, 1.0f);
    owners.add_damage(slot, int32_t(std::lround(double(damage) * mult * 1000)));
    // Slot 0 gets no push here; the others get twice the body's velocity in thousandths, so 12.5
    // is stored as 25000.
    if (slot != 0) {
        e.aux.x = int32_t(std::lroundf(2 * hit.vx * 1000));
        e.aux.y = int32_t(std::lroundf(2 * hit.vy * 1000));
        owners.upload(slot, ent_offset::aux, &e.aux, 8);
    }
    if (in.log)
        std::printf("frame %d: physics hit on slot %d: %.3f hp (x %.2f) by entity %d, v (%.1f, %.1f)%c", in.frame,
                    slot, damage, mult, hit.source, hit.vx, hit.vy, '\n');
    hit.power = 0;
    hit.source = 0;
}

}  // namespace

// The order of the tests matters, since one looks at the shorter side: a 40 x 10 body stops there
// with 16, while 40 x 40 goes on to 48.
float player_hit_cap(int width, int height) {
    const int shorter = std::min(width, height), longer = std::max(width, height);
    if (longer <= 5) return 2;
    if (longer <= 10) return 4;
    if (longer <= 15) return 8;
    if (shorter <= 19) return 16;
    if (longer <= 29) return 20;
    if (longer <= 39) return 32;
    if (longer <= 49) return 48;
    if (longer <= 59) return 64;
    return 0;
}

void run_creature_hits(PhysicsState& p, const CreatureHitInputs& in, const BodyOwners& owners) {
    if (!in.world || !p.table || !in.slot_entities) return;
    const std::vector<FastBody> fast = fast_bodies(*p.table);
    if (fast.empty()) return;
    CreatureHitTables& t = p.creature_hits;
    const uint32_t slots = std::min<uint32_t>({owners.slot_count, uint32_t(owners.ents.size()), kEntitySlots});
    for (uint32_t su = 0; su < slots; ++su) {
        const int slot = int(su);
        const EntityState& e = owners.ents[su];
        if (!hit_kind(e)) continue;
        const int entity = slot == 0 ? in.world->player
                                     : (su < in.slot_entities->size() ? (*in.slot_entities)[su] : 0);
        if (entity != 0 && entity != t.seen[su]) meet_entity(t, *in.world, slot, entity);
        const int x0 = int(std::floor(e.a.x + e.box.x)), x1 = int(std::floor(e.a.x + e.box.y));
        const int y0 = int(std::floor(e.a.y + e.box.z)), y1 = int(std::floor(e.a.y + e.box.w));
        for (const FastBody& body : fast) {
            const RigidBodyRecord& r = p.table->record(body.body);
            if (p.table->is_free(body.body) || r.owner == slot) continue;
            const bool debris = r.owner >= 0 && r.owner < int(kEntitySlots) && p.falling_debris[size_t(r.owner)] != 0;
            // damage_allowed starts at 255, so a slot whose entity was never known takes hits from
            // every body.
            if (!t.damage_allowed[su] && !debris) continue;
            test_body(p, in, owners, slot, body, x0, y0, x1, y1);
        }
        apply_hit(p, in, owners, slot);
    }
}

}  // namespace kr
