#pragma once
// Damage to GPU entity slots: pending damage, hit points, explosion damage and
// knock-back, and the hand-over of a slot to an entity that became damageable.
// Every change goes into the host copy of the record and is queued for upload,
// exactly the bytes changed. Slots outside the table are ignored.
#include <climits>
#include <string_view>

#include "entities/attacker_code.h"
#include "entities/gpu_slots.h"

namespace kr {

// The record's multiplier of a damage type ("DAMAGE_FIRE", ...; exact name), 1.0 for any other text.
float damage_multiplier_of(const EntityState& ent, std::string_view type);

// Lowers the slot's hit points; slot 0 also sets the player's hit points of the control block.
// An amount of 0 changes nothing.
void subtract_slot_hp(GpuSlots& s, int slot, double amount);

// Damage already multiplied by the caller: bleeds, adds to the pending damage and stamps the current attacker
// (`GpuSlots::attacker`, slot + 1) with the tick through attacker_code.
void damage_slot(GpuSlots& s, int slot, double damage);

// A creature's bite or strike: the slot's blood, the damage into its pending damage and, when marked, the
// melee bit of its damage types, each lane uploaded; no attacker is stamped.
void melee_hit_slot(GpuSlots& s, int slot, double damage, bool mark_melee);

// The entity of the last hit's attacker stamped in the slot's ex8.w: the player for attacker slot 0, the
// slot's entity otherwise; 0 without an attacker or when the hit is more than max_age ticks away from this tick
// (either way, ticks taken modulo 2^20). The default age takes every stamp.
int recent_attacker_id(const GpuSlots& s, int slot, int max_age = INT_MAX);

// Damages every live slot within the radius by its explosion multiplier and pushes the creatures that can be
// pushed away from the centre.
void explosion_damage_in_radius(GpuSlots& s, double x, double y, double radius, double damage, double knockback);

// Damages the first creature or damageable body after the player's slot whose box, grown by the radius,
// holds the point; false when none does.
bool hit_entity_at(GpuSlots& s, double x, double y, double radius, double damage);

// Gives an entity with an enabled DamageModelComponent and no GPU slot a new slot of its own;
// nothing when the table is full.
void give_damageable_gpu_slot(GpuSlots& s, int entity, int link);

}  // namespace kr
