#ifndef KR_TERRAIN_AGE_GLSL
#define KR_TERRAIN_AGE_GLSL
// The terrain-age plane (cellLayerB, one word per window cell): the material
// that rests in the cell in the high 16 bits, for how many speed steps it has
// rested in the low 8 (saturating). A swap restarts both cells at 0; the burn
// pass counts once per speed step. gpu/terrain_age.h holds the same layout
// for the host.
const uint kTerrainAgeMaterialShift = 16u;
const uint kTerrainAgeMask = 0xFFu;

// The plane word one speed step later for a cell that holds material.
uint terrain_age_step(uint plane, uint material)
{
    if ((plane >> kTerrainAgeMaterialShift) != material)
        return (material << kTerrainAgeMaterialShift) | 1u;
    return (plane & kTerrainAgeMask) == kTerrainAgeMask ? plane : plane + 1u;
}
#endif
