#ifndef KR_ENTITY_CONST_TABLE_GLSL
#define KR_ENTITY_CONST_TABLE_GLSL
// entConst (binding 25), the constants of the entity kernels, built once at
// start-up; entities/entity_const_table.h holds the same numbers and the builder.
// From kEntConstMaterialClasses: the entity class of every material, 4 bits
// each, 8 materials per word.
#include "bind/entConst.glsl"

const uint kEntConstMaterialClasses = 0u;

const uint kEntClassFree = 0u;    // boxes pass; displaced cells may go here
const uint kEntClassSolid = 1u;   // boxes collide
const uint kEntClassPowder = 2u;  // boxes collide; displaced out of a box that moved into it
const uint kEntClassLiquid = 3u;  // boxes pass and float; displaced
const uint kEntClassGas = 4u;     // boxes pass; displaced
const uint kEntClassFire = 5u;    // boxes pass; stays

uint ent_material_class(uint material)
{
    return (entConst[kEntConstMaterialClasses + (material >> 3)] >> ((material & 7u) * 4u)) & 0xFu;
}

bool ent_class_blocks(uint c) { return c == kEntClassSolid || c == kEntClassPowder; }
bool ent_class_displaced(uint c) { return c == kEntClassPowder || c == kEntClassLiquid || c == kEntClassGas; }
#endif
