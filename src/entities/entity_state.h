#pragma once
// One slot of the GPU entity table: the record the kernels see as `Ent`
// (kernels/include/entity_state.glsl), 29 vectors of four 32-bit lanes, shared
// byte for byte by the host, the kernels and every code that writes a lane.
// The default constructor gives the record every spawn starts from.
#include <cstddef>
#include <cstdint>

#include "gpu/entity_table.h"

namespace kr {

struct EntVec4 {
    float x = 0, y = 0, z = 0, w = 0;
};
struct EntIVec4 {
    int32_t x = 0, y = 0, z = 0, w = 0;
};

// st.x
enum class EntityKind : int32_t {
    part = 0,    // decoration, or a part of another record
    walker = 1,  // walking creature
    flyer = 2,   // flying or special creature
    player = 3,
    body = 4,  // body, item or prop
};

// Flag bits of st.w. Grounded and in-liquid are written by the entities
// kernel each tick it moves the record.
namespace ent_flag {
inline constexpr int32_t grounded = 1;  // solid or powder right under the box
inline constexpr int32_t can_jump = 2;
inline constexpr int32_t can_fly = 4;
inline constexpr int32_t freed = 8;       // also the hidden bit of non-creatures
inline constexpr int32_t in_liquid = 16;  // the buoyancy check point of a swimmer is in a liquid
// A prop the world treats as a solid body: a damageable prop's record, or a slot its rigid body shows (set
// when the body is made and on static oversize images). Projectiles take such a slot as a target; a released
// item with it does not spin.
inline constexpr int32_t body_prop = 32;
inline constexpr int32_t not_self_moving = 64;  // worm segment, verlet point, limb segment, hovering item
inline constexpr int32_t hovering = 128;
inline constexpr int32_t swims = 256;
inline constexpr int32_t special = 1024;
inline constexpr int32_t hidden_creature = 4096;
}  // namespace ent_flag

// Engine-state bits of ex8.x.
namespace ent_state_bit {
inline constexpr int32_t saving_grace = 16;  // a fatal hit leaves the player at 1 hp
inline constexpr int32_t no_knockback = 0x20 | 0x40;
inline constexpr int32_t invisible = 0x2000;  // no creature senses it
inline constexpr int32_t host_hp = 0x10000;  // the slot's hit points live on the host
inline constexpr int32_t respawn = 0x20000;  // an extra life: a fatal hit restores the player's full hp
}  // namespace ent_state_bit

// Flag values of a creature's steering lane ex15.w, as the creature AI writes them.
namespace steer_flag {
inline constexpr int32_t flying = 1;
inline constexpr int32_t in_jump = 2;
inline constexpr int32_t fish = 4;
inline constexpr int32_t dash = 8;  // a walker with it counts as climbing for its move animation
inline constexpr int32_t landing_flyer = 16;
inline constexpr int32_t prey_or_threat = 32;
}  // namespace steer_flag

// Damage-type bits of ex3.z (the tick's hits) and of the low bits of the hit word ex3.w.
inline constexpr int32_t kDamageTypeProjectile = 1;
inline constexpr int32_t kDamageTypeExplosion = 2;
inline constexpr int32_t kDamageTypeFire = 4;
inline constexpr int32_t kDamageTypeMelee = 8;

// Hit points at or above this mark something indestructible.
inline constexpr float kIndestructibleHp = 1e8f;

// ex.w of a verlet chain's head.
inline constexpr float kVerletHeadMarker = 777.0f;

struct EntityState {
    EntVec4 a;                                //   0 position; verlet previous position or velocity
    EntVec4 box{-2, 2, -3, 3};                //  16 collision box: min x, max x, min y, max y
    EntVec4 mv{0.47f, 0.8f, -2.0f, 0.1667f};  //  32 walk speed, max speed, jump velocity, gravity
    EntVec4 ai{100, 100, 12, 0.2f};           //  48 detection x, y, melee reach, melee damage
    EntIVec4 st{0, 1, 0, 0};                  //  64 kind, facing, engine state, flags
    EntVec4 hp{1, 0, 5.8f, 4};                //  80 hit points, 0, max fall speed, climb height
    EntIVec4 x;                               //  96 pending damage x1000, flight budget, spawn / hp x1000
    EntIVec4 rg{-1, 100, 0, 180};             // 112 ranged attack: projectile, ticks, min, max distance
    EntIVec4 rg2{1, 1, -4, 0};                // 128 projectiles min, max, launch y, mass bits
    EntIVec4 aux;                             // 144 player: hp x1000 at spawn
    EntVec4 ex{-1, -8, 1, 0};                 // 160 senses; verlet head: points, first slot + 1, rest, 777
    EntVec4 ex2;                              // 176 ranged speed, gravity / flight; fire; verlet pins
    EntIVec4 ex3;                             // 192 blood material + 1, blood colour, damage types, hit word
    EntVec4 ex4;                              // 208 air, air max, air damage, fire ticks; verlet surface
    EntVec4 ex5{1.2f, 0.9f, 0.95f, 0.9f};     // 224 swim buoyancy and drag; body friction
    EntVec4 ex6{0.7f, 0, 1e9f, 1e9f};         // 240 swim down, not swimming, last liquid cell
    EntVec4 ex7{1, 0, 0, 0};                  // 256 blood multiplier; hover; liquid reserve; pins
    EntIVec4 ex8;                             // 272 state bits, herd id + 1, -, last hit
    EntVec4 ex9{1, 1, 1, 1};                  // 288 multipliers: projectile, explosion, fire, melee
    EntVec4 ex10;                             // 304 w: liquid drag at spawn, then blink-hidden amount
    EntVec4 ex11;                             // 320 min knockback, knockback velocity
    EntVec4 ex12{1, 1, 1, 1};                 // 336 multipliers: electricity, drill, slice, ice
    EntVec4 ex13{1, 1, 1, 1};                 // 352 multipliers: healing, physics hit, radioactive, poison
    EntVec4 ex14{1, 1, 1, 0};                 // 368 multipliers: overeating, curse, holy; damage counter
    EntVec4 ex15;                             // 384 creature AI state; slot 0: aim x, y, held shown, rotation
    EntVec4 ex16{1, 0.1f, 0, 0};              // 400 ground, air acceleration, burning at spawn
    EntVec4 ex17{0, 5, 0, 0};                 // 416 flying; verlet animation; slot 0: held picture word, w, h
    EntVec4 ex18{0.5f, 1, 0, -1e9f};          // 432 flying limits; verlet energy; slot 0: grip x, y, recoil
    EntVec4 ex19;                             // 448 critical resistance; worm radius, head; prop id

    EntityState() = default;
};

static_assert(sizeof(EntityState) == kEntRecordBytes);

// Byte offsets of the vectors inside a record, for single-lane writes.
namespace ent_offset {
inline constexpr size_t a = 0, box = 16, mv = 32, ai = 48, st = 64, hp = 80, x = 96, rg = 112, rg2 = 128, aux = 144,
                        ex = 160, ex2 = 176, ex3 = 192, ex4 = 208, ex5 = 224, ex6 = 240, ex7 = 256, ex8 = 272,
                        ex9 = 288, ex10 = 304, ex11 = 320, ex12 = 336, ex13 = 352, ex14 = 368, ex15 = 384, ex16 = 400,
                        ex17 = 416, ex18 = 432, ex19 = 448;
// Lane offsets inside a vector.
inline constexpr size_t lx = 0, ly = 4, lz = 8, lw = 12;
}  // namespace ent_offset

static_assert(offsetof(EntityState, a) == ent_offset::a);
static_assert(offsetof(EntityState, box) == ent_offset::box);
static_assert(offsetof(EntityState, mv) == ent_offset::mv);
static_assert(offsetof(EntityState, ai) == ent_offset::ai);
static_assert(offsetof(EntityState, st) == ent_offset::st);
static_assert(offsetof(EntityState, hp) == ent_offset::hp);
static_assert(offsetof(EntityState, x) == ent_offset::x);
static_assert(offsetof(EntityState, rg) == ent_offset::rg);
static_assert(offsetof(EntityState, rg2) == ent_offset::rg2);
static_assert(offsetof(EntityState, aux) == ent_offset::aux);
static_assert(offsetof(EntityState, ex) == ent_offset::ex);
static_assert(offsetof(EntityState, ex2) == ent_offset::ex2);
static_assert(offsetof(EntityState, ex3) == ent_offset::ex3);
static_assert(offsetof(EntityState, ex4) == ent_offset::ex4);
static_assert(offsetof(EntityState, ex5) == ent_offset::ex5);
static_assert(offsetof(EntityState, ex6) == ent_offset::ex6);
static_assert(offsetof(EntityState, ex7) == ent_offset::ex7);
static_assert(offsetof(EntityState, ex8) == ent_offset::ex8);
static_assert(offsetof(EntityState, ex9) == ent_offset::ex9);
static_assert(offsetof(EntityState, ex10) == ent_offset::ex10);
static_assert(offsetof(EntityState, ex11) == ent_offset::ex11);
static_assert(offsetof(EntityState, ex12) == ent_offset::ex12);
static_assert(offsetof(EntityState, ex13) == ent_offset::ex13);
static_assert(offsetof(EntityState, ex14) == ent_offset::ex14);
static_assert(offsetof(EntityState, ex15) == ent_offset::ex15);
static_assert(offsetof(EntityState, ex16) == ent_offset::ex16);
static_assert(offsetof(EntityState, ex17) == ent_offset::ex17);
static_assert(offsetof(EntityState, ex18) == ent_offset::ex18);
static_assert(offsetof(EntityState, ex19) == ent_offset::ex19);

}  // namespace kr
