#ifndef KR_TRIGGER_QUEUE_GLSL
#define KR_TRIGGER_QUEUE_GLSL
// The trigger payloads proj_step queues for the next tick's proj_spawn, in
// the work63 region kWork63Triggers: word 0 the entry count (proj_step's
// set-up pass clears it after proj_spawn took the entries), then entries of
// kWork63TriggerEntryWords words: the key slot x 4 + trigger (proj_step
// writes the entries in key order, and proj_spawn launches them so), then
// the spawn request of the payload (SpawnRequest lanes, float bits).
// Include after work63_layout.glsl.
const uint kTriggerEntryKey = 0u;
const uint kTriggerEntryRequest = 1u;  // eight words

uint trigger_entry(uint i) { return kWork63Triggers + 4u + i * kWork63TriggerEntryWords; }
#endif
