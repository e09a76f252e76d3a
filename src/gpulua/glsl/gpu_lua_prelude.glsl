#version 450
layout(local_size_x = 64) in;
#include "pc.glsl"
#include "entity_state.glsl"
#include "projectile_record.glsl"
layout(std430, set = 0, binding = 22) readonly buffer Ents { Ent ents[]; };
layout(std430, set = 0, binding = 23) readonly buffer Ctrl { ivec4 inp; } ctrl;
layout(std430, set = 0, binding = 36) buffer FxState { uint fcnt[4]; FProj fprojs[kProjectileSlots]; };
layout(std430, set = 0, binding = 33) readonly buffer FxTables { uvec4 ft[]; };
layout(std430, set = 0, binding = 0) readonly buffer LuaCells { uint cells[]; };
#include "material_record_size.glsl"
layout(std140, set = 0, binding = 68) uniform LuaMaterials { uvec4 mats[kMaterialUniformRecords * kMaterialRecordVecs]; };

// Terrain only: a cell outside the window counts as solid.
bool krp_solid_at(vec2 position) {
    ivec2 cell = ivec2(floor(position)) - ivec2(pc.view_x, pc.view_y);
    if (cell.x < 0 || cell.y < 0 || cell.x >= pc.gw || cell.y >= pc.gh) return true;
    uint material = cells[cell.y * pc.gw + cell.x] & 0xffffu;
    return material != 0u && (mats[material * kMaterialRecordVecs].y & 9u) != 0u;
}
