#pragma once
// entAux (binding 24): the word table of the GPU entity table, uploaded at
// start-up; pack_creature_projectiles (entities/gpu_entity_table.h) builds it.
// kernels/include/entity_aux_table.glsl holds the same numbers.
//
// From kEntAuxCreatureProjectiles: one record of kCreatureProjectileWords
// words per CreatureProjectile, in list order (record i for rg.x = i at
// spawn); the lanes below, floats as their bit patterns, the colour as
// 0xAARRGGBB, the last two words 0. An empty list is one record of zeros.
#include <cstddef>

namespace kr {

inline constexpr size_t kEntAuxCreatureProjectiles = 0;
inline constexpr size_t kCreatureProjectileWords = 8;

namespace creature_projectile_word {
inline constexpr size_t speed_min = 0;  // float, cells per tick
inline constexpr size_t speed_max = 1;  // float, cells per tick
inline constexpr size_t damage = 2;     // float
inline constexpr size_t lifetime = 3;   // float, ticks
inline constexpr size_t gravity = 4;    // float, cells per tick squared
inline constexpr size_t colour = 5;     // 0xAARRGGBB
}  // namespace creature_projectile_word

}  // namespace kr
