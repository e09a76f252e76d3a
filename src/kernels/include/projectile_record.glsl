#ifndef KR_PROJECTILE_RECORD_GLSL
#define KR_PROJECTILE_RECORD_GLSL
// One GPU projectile slot of fxState (binding 36), 96 bytes; gpu/projectile_table.h
// is the host's copy of the same layout, with what each lane holds.
struct FProj {
    vec4 a;   //  0 position x, y; velocity x, y per tick
    vec4 b;   // 16 damage, lifetime in ticks, gravity per tick squared, air friction per tick
    vec4 c;   // 32 explosion radius, explosion damage, age in ticks, bounces left
    ivec4 d;  // 48 type index, -, flag bits, serial (0: free slot)
    vec4 e;   // 64 rotation, -, shooter (GPU entity slot + 1, 0 none), shooter's herd id
    vec4 f;   // 80 the kernels' own
};

const uint kProjectileSlots = 32768u;

// d.z bits that the host may OR in; the other bits are the kernels' own.
const int kFProjKilled = 0x20000000;
const int kFProjHandedOver = 0x40000000;

const float kProjectileUnlimitedLifetime = 1e8;
#endif
