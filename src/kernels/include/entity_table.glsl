#ifndef KR_ENTITY_TABLE_GLSL
#define KR_ENTITY_TABLE_GLSL
// The GPU entity table: one record of 116 words per entity slot; slot 0 is
// the player's. gpu/entity_table.h holds the same numbers for the host.
const uint kEntitySlots = 4096u;
const uint kEntRecordWords = 116u;
#endif
