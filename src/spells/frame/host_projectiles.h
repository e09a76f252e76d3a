#pragma once
// Projectiles the host moves itself: GPU slots flagged special (0x400) whose
// entity has a velocity and a projectile component but no creature AI. Each
// tick their velocity takes gravity, air friction and the terminal speed, the
// entity moves, and the slot's position and per-tick velocity are uploaded.
#include <cstddef>

#include "gpu/cell_blocks.h"

namespace kr {

struct GpuSlots;

// The velocity step of one tick: gravity first, then air friction, then the
// cap at the terminal speed (dt = 1/60).
struct ProjectileMotion {
    double vx = 0, vy = 0;
    double gravity_y = 400, air_friction = 0.55, terminal_velocity = 1000;
};
void step_projectile_velocity(ProjectileMotion& m);

// Slots 1 to the live count (at most 4095), skipping freed ones. A projectile
// whose "collide_with_world" is not "0" stops, velocity 0, where its new
// cell in the read-back holds a static material below material_count.
void move_host_projectiles(GpuSlots& s, const CellTestView& cells, size_t material_count);

}  // namespace kr
