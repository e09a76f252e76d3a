#ifndef KR_ENTITY_AUX_TABLE_GLSL
#define KR_ENTITY_AUX_TABLE_GLSL
// entAux (binding 24), the word table of the GPU entity table uploaded at
// start-up; entities/entity_aux_table.h holds the same numbers. From
// kEntAuxCreatureProjectiles, one record of kCreatureProjectileWords words per
// creature projectile (rg.x at spawn): speed min, speed max, damage, lifetime,
// gravity (float bits), colour (0xAARRGGBB), 0, 0.
#include "bind/entAux.glsl"

const uint kEntAuxCreatureProjectiles = 0u;
const uint kCreatureProjectileWords = 8u;

const uint kCreatureProjectileSpeedMin = 0u;
const uint kCreatureProjectileSpeedMax = 1u;
const uint kCreatureProjectileDamage = 2u;
const uint kCreatureProjectileLifetime = 3u;
const uint kCreatureProjectileGravity = 4u;
const uint kCreatureProjectileColour = 5u;
#endif
