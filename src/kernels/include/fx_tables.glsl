#ifndef KR_FX_TABLES_GLSL
#define KR_FX_TABLES_GLSL
// Row numbers (uvec4) of FxTables (binding 33) and the word pool fxTex
// (binding 34); spells/fx_tables.h holds the same layout for the host.
const uint kProjectileTypes = 512u;
const uint kProjectileTypeRows = 18u;  // type t at row 18 t
const uint kEffectAnimRow = 9216u;     // record i at row 9216 + 4 i
const uint kEffectAnimRows = 4u;
const uint kEffectAnimRecords = 64u;
const uint kEmitterRow = 9472u;  // record i at row 9472 + 4 i
const uint kEmitterRows = 4u;
const uint kEmitterRecords = 1024u;
const uint kVerletRow = 13696u;  // record v at row 13696 + 20 v
const uint kVerletRows = 20u;
const uint kVerletRecords = 32u;
const uint kFxTablesRows = 14336u;

const uint kFxPoolWords = 1048576u;
const uint kFxPoolEngineBase = 0xf8000u;  // the engine core's held-item pixels from here on
#endif
