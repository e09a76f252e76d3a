#ifndef KR_ENTITY_STATE_GLSL
#define KR_ENTITY_STATE_GLSL
// One slot of the GPU entity table, 464 bytes; entities/entity_state.h is the
// host's copy of the same layout, with what each lane holds.
struct Ent {
    vec4 a;      //   0 position; verlet previous position or velocity
    vec4 box;    //  16 collision box: min x, max x, min y, max y
    vec4 mv;     //  32 walk speed, max speed, jump velocity, gravity
    vec4 ai;     //  48
    ivec4 st;    //  64 kind, facing, engine state, flags
    vec4 hp;     //  80 hit points, 0, max fall speed, climb height
    ivec4 x;     //  96 pending damage x1000, ...
    ivec4 rg;    // 112
    ivec4 rg2;   // 128
    ivec4 aux;   // 144
    vec4 ex;     // 160
    vec4 ex2;    // 176
    ivec4 ex3;   // 192
    vec4 ex4;    // 208
    vec4 ex5;    // 224
    vec4 ex6;    // 240
    vec4 ex7;    // 256
    ivec4 ex8;   // 272
    vec4 ex9;    // 288
    vec4 ex10;   // 304
    vec4 ex11;   // 320
    vec4 ex12;   // 336
    vec4 ex13;   // 352
    vec4 ex14;   // 368
    vec4 ex15;   // 384 slot 0: the player's aim x, y, held picture shown (1/0), rotation
    vec4 ex16;   // 400
    vec4 ex17;   // 416 slot 0: held picture's fxTex word, width, height, 0
    vec4 ex18;   // 432 slot 0: grip x, grip y, recoil offset, 0
    vec4 ex19;   // 448
};

// st.x
const int kEntPart = 0;
const int kEntWalker = 1;
const int kEntFlyer = 2;
const int kEntPlayer = 3;
const int kEntBody = 4;

// st.w; grounded and in-liquid are written by the entities kernel each tick it moves the record
const int kEntGrounded = 1;
const int kEntCanJump = 2;
const int kEntCanFly = 4;
const int kEntFreed = 8;
const int kEntInLiquid = 16;
const int kEntBodyProp = 32;  // a damageable prop, or a slot its rigid body shows
const int kEntNotSelfMoving = 64;
const int kEntHovering = 128;
const int kEntSwims = 256;
const int kEntSpecial = 1024;
const int kEntHiddenCreature = 4096;

// Engine-state bits of ex8.x that the host sets.
const int kEntStateSavingGrace = 16;    // a fatal hit leaves the player at 1 hp
const int kEntStateHostHp = 0x10000;    // hit points live on the host: pending damage goes to the counter ex14.w
const int kEntStateRespawn = 0x20000;   // an extra life: a fatal hit restores full hp

// Flag values of a creature's steering lane ex15.w (entity_state.h: steer_flag).
const int kSteerFlying = 1;
const int kSteerInJump = 2;
const int kSteerFish = 4;
const int kSteerDash = 8;
const int kSteerLandingFlyer = 16;
const int kSteerPreyOrThreat = 32;

// Damage-type bits of ex3.z (the tick's hits) and of the low bits of the hit word ex3.w.
const int kDamageTypeProjectile = 1;
const int kDamageTypeExplosion = 2;
const int kDamageTypeFire = 4;
const int kDamageTypeMelee = 8;

// Hit points at or above this mark something indestructible.
const float kEntIndestructibleHp = 1e8;

const float kVerletHeadMarker = 777.0;
#endif
