/*
 * Applies damage, healing and knockback to entity slots through the host copy, uploading just the
 * lanes that changed. Hits are added to a pending lane and are not taken from the hit points here;
 * only the direct subtraction touches those. Area and point hits choose their slots by kind and
 * position, then go through the same pending path with the slot's own multiplier. An entity with a
 * damage model but no slot can be given one, which makes it a possible target.
 */
#include "behaviours/slot_damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "behaviours/damageable_prop.h"
#include "behaviours/entity_slot_uploads.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/knockback.h"
#include "entities/pending_damage.h"

namespace kr {

namespace {

struct DamageLane {
    std::string_view type;
    size_t offset;
};

// Ties each damage type to the float in the slot record that holds its multiplier. DAMAGE_DRILL,
// for example, is the second lane of ex12.
constexpr DamageLane kDamageLanes[] = {
    {"DAMAGE_PROJECTILE", ent_offset::ex9 + ent_offset::lx},
    {"DAMAGE_EXPLOSION", ent_offset::ex9 + ent_offset::ly},
    {"DAMAGE_FIRE", ent_offset::ex9 + ent_offset::lz},
    {"DAMAGE_MELEE", ent_offset::ex9 + ent_offset::lw},
    {"DAMAGE_ELECTRICITY", ent_offset::ex12 + ent_offset::lx},
    {"DAMAGE_DRILL", ent_offset::ex12 + ent_offset::ly},
    {"DAMAGE_SLICE", ent_offset::ex12 + ent_offset::lz},
    {"DAMAGE_ICE", ent_offset::ex12 + ent_offset::lw},
    {"DAMAGE_HEALING", ent_offset::ex13 + ent_offset::lx},
    {"DAMAGE_PHYSICS_HIT", ent_offset::ex13 + ent_offset::ly},
    {"DAMAGE_RADIOACTIVE", ent_offset::ex13 + ent_offset::lz},
    {"DAMAGE_POISON", ent_offset::ex13 + ent_offset::lw},
    {"DAMAGE_OVEREATING", ent_offset::ex14 + ent_offset::lx},
    {"DAMAGE_CURSE", ent_offset::ex14 + ent_offset::ly},
    {"DAMAGE_HOLY", ent_offset::ex14 + ent_offset::lz},
};

// Bodies carry 1e9 hit points until they get a damage model.
bool damageable_body(const EntityState& e) { return e.st.x == int32_t(EntityKind::body) && e.hp.x < 1e8f; }

bool freed(const EntityState& e) { return (e.st.w & ent_flag::freed) != 0; }

// The creature kinds that explosions push: walkers and the player.
bool pushable_kind(const EntityState& e) {
    return e.st.x == int32_t(EntityKind::walker) || e.st.x == int32_t(EntityKind::player);
}

constexpr int32_t kNoKnockbackBits = 0x20 | 0x40;

}  // namespace

// A type outside the table is neither raised nor lowered. The value is copied out bytewise because
// the lane is known only by its offset.
float damage_multiplier_of(const EntityState& ent, std::string_view type) {
    for (const DamageLane& lane : kDamageLanes) {
        if (lane.type != type) continue;
        float v;
        std::memcpy(&v, reinterpret_cast<const char*>(&ent) + lane.offset, sizeof v);
        return v;
    }
    return 1.0f;
}

// Skips the pending lane and the bleeding. A negative amount heals. For slot 0 the control block's
// copy of the hit points must follow.
void subtract_slot_hp(GpuSlots& s, int slot, double amount) {
    if (!is_ent_slot(slot) || amount == 0) return;
    EntityState& e = s.ents[size_t(slot)];
    e.hp.x -= float(amount);
    upload_host_ent(s, slot, ent_offset::hp + ent_offset::lx, 4);
    if (slot == 0) s.ctrl[kCtrlPlayerHp] = e.hp.x;
}

void damage_slot(GpuSlots& s, int slot, double damage) {
    if (!is_ent_slot(slot)) return;
    EntityState& e = s.ents[size_t(slot)];
    if (s.bleed_on_damage) s.bleed_on_damage(slot, float(damage), e.a.x, e.a.y, 0.0f, 0.0f, 1, 1.0f, 1.0f);
    e.x.x = pending_after(e.x.x, damage);
    upload_host_ent(s, slot, ent_offset::x + ent_offset::lx, 4);
    // A code of 0 means there is no attacker to name, and the slot then keeps the one it had.
    if (const uint32_t code = attacker_code(s.frame, s.attacker - 1); code != 0) {
        e.ex8.w = int32_t(code);
        upload_host_ent(s, slot, ent_offset::ex8 + ent_offset::lw, 4);
    }
}

// Works like damage_slot but records no attacker; on request it adds the melee bit to the damage
// types already set.
void melee_hit_slot(GpuSlots& s, int slot, double damage, bool mark_melee) {
    if (!is_ent_slot(slot)) return;
    EntityState& e = s.ents[size_t(slot)];
    if (s.bleed_on_damage) s.bleed_on_damage(slot, float(damage), e.a.x, e.a.y, 0.0f, 0.0f, 1, 1.0f, 1.0f);
    e.x.x = pending_after(e.x.x, damage);
    upload_host_ent(s, slot, ent_offset::x + ent_offset::lx, 4);
    if (!mark_melee) return;
    e.ex3.z |= kDamageTypeMelee;
    upload_host_ent(s, slot, ent_offset::ex3 + ent_offset::lz, 4);
}

int recent_attacker_id(const GpuSlots& s, int slot, int max_age) {
    if (!is_ent_slot(slot)) return 0;
    const uint32_t code = uint32_t(s.ents[size_t(slot)].ex8.w);
    const uint32_t attacker = attacker_slot_plus_one(code);
    if (attacker == 0) return 0;
    // Ticks wrap around, so the shorter way round the ring counts. If the mask were 255, tick 250
    // seen at frame 2 would be 8 apart, not 248. A negative max_age is taken as 0.
    const uint32_t apart = (uint32_t(s.frame) - attacker_tick(code)) & kAttackerTickMask;
    if (std::min(apart, kAttackerTickMask + 1 - apart) > uint32_t(std::max(max_age, 0))) return 0;
    // The code holds the slot plus one, so 1 is slot 0, the player.
    return attacker == 1 ? s.world.player : s.slot_entities[attacker - 1];
}

void explosion_damage_in_radius(GpuSlots& s, double x, double y, double radius, double damage, double knockback) {
    for (int j = 0; j < int(s.live_slots); ++j) {
        EntityState& e = s.ents[size_t(j)];
        if ((!is_creature(e) && !damageable_body(e)) || freed(e)) continue;
        const double dx = double(e.a.x) - x, dy = double(e.a.y) - y;
        const double distance = std::hypot(dx, dy);
        if (distance > radius) continue;
        const double hp_before = e.hp.x;
        if (damage > 0) damage_slot(s, j, double(e.ex9.y) * damage);

        const double c = std::clamp(1.0 - distance / radius, 0.0, 1.0);
        // Falls from full strength at the centre to half at the rim. With radius 20 and knockback
        // 1, that is 150 at distance 10 and 100 at distance 20.
        const double strength = radius * knockback * 10.0 * (0.5 + 0.5 * c);
        // A target exactly at the centre has no direction to be pushed in, and the test also keeps
        // the division below from a zero distance. A push weaker than the slot's threshold in
        // ex11.x is dropped entirely.
        if (!pushable_kind(e) || knockback == 0 || !(distance > 0) || !(hp_before - damage > 0) ||
            std::abs(strength) < double(e.ex11.x) || (e.ex8.x & kNoKnockbackBits) != 0 || e.ex8.y <= 0)
            continue;
        set_knockback_velocity(e, dx / distance, dy / distance, strength);
        upload_host_ent(s, j, ent_offset::ex11 + ent_offset::ly, 8);
    }
}

// Starts at slot 1, so the player is never hit. The lowest matching slot takes the damage, not the
// nearest one.
bool hit_entity_at(GpuSlots& s, double x, double y, double radius, double damage) {
    for (int slot = 1; slot < int(s.live_slots); ++slot) {
        const EntityState& e = s.ents[size_t(slot)];
        const bool hittable =
            e.st.x == int32_t(EntityKind::walker) || e.st.x == int32_t(EntityKind::flyer) || damageable_body(e);
        if (!hittable || freed(e)) continue;
        // The box holds left, right, top and bottom as offsets from the position, and the radius
        // widens it on each side.
        if (x < e.a.x + e.box.x - radius || x > e.a.x + e.box.y + radius || y < e.a.y + e.box.z - radius ||
            y > e.a.y + e.box.w + radius)
            continue;
        damage_slot(s, slot, double(e.ex9.x) * damage);
        return true;
    }
    return false;
}

void give_damageable_gpu_slot(GpuSlots& s, int entity, int link) {
    EntityRecord* record = s.world.find_entity(entity);
    if (!record || record->gpu_slot >= 0) return;
    const std::vector<int> models = s.world.get_components(entity, "DamageModelComponent", "", false);
    // Only enabled damage models count, and a full table leaves the entity without a slot.
    if (models.empty() || !s.table.fits(1, 0, 0)) return;

    // The new slot is the end of the table, so its number has to be read before the record is
    // appended.
    const int slot = int(s.table.ents.size());
    s.table.ents.push_back(make_damageable_ent(s.world.find_component(models.front())->fields, record->x, record->y,
                                               link));
    record->gpu_slot = slot;
    s.slot_entities[size_t(slot)] = entity;
    for (std::vector<uint8_t>& marks : s.kill_marks) marks[size_t(slot)] = 0;
    upload_new_entity_records(s, slot);
}

}  // namespace kr
