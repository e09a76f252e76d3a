#ifndef KR_WORK63_LAYOUT_GLSL
#define KR_WORK63_LAYOUT_GLSL
// The kernel scratch buffer work63 (8,912,896 bytes = 2,228,224 words,
// zeroed at tick 0), one named region per user. Regions never overlap.
#include "bind/work63.glsl"

// Entity slots before this tick's move, written by ents_prev and read by
// displace and sprites: per slot kWork63EntPrevWords words:
//   0, 1   previous a.x, a.y (float bits)
//   2..5   previous box (float bits)
//   6      previous st.y (facing)
//   7      1 once the slot has been seen by ents_prev
const uint kWork63EntPrev = 0u;
const uint kWork63EntPrevWords = 8u;
const uint kWork63EntPrevEnd = kWork63EntPrev + 4096u * kWork63EntPrevWords;  // 32,768

// Trigger payloads proj_step queues for the next tick's proj_spawn
// (trigger_queue.glsl): a 4-word header, then kWork63TriggersMax entries.
const uint kWork63Triggers = kWork63EntPrevEnd;
const uint kWork63TriggersMax = 1024u;
const uint kWork63TriggerEntryWords = 9u;
const uint kWork63TriggersEnd = kWork63Triggers + 4u + kWork63TriggersMax * kWork63TriggerEntryWords;  // 41,988

// The entity slots projectiles can hit or home on this tick, gathered by
// proj_step's set-up pass (projectile_targets.glsl): a 4-word header, then
// up to 4096 entries.
const uint kWork63Targets = kWork63TriggersEnd;
const uint kWork63TargetsMax = 4096u;
const uint kWork63TargetWords = 8u;
const uint kWork63TargetsEnd = kWork63Targets + 4u + kWork63TargetsMax * kWork63TargetWords;  // 74,760

// The live projectile slots of this tick, gathered by proj_step pass 2 and
// stepped by pass 0: a count word, the three group counts of pass 0's
// indirect dispatch (gpu/work63_layout.h), then one slot index per live
// slot, in slot order.
const uint kWork63LiveSlots = kWork63TargetsEnd;  // 74,760
const uint kWork63StepGroups = kWork63LiveSlots + 1u;
const uint kWork63LiveSlotsEnd = kWork63LiveSlots + 4u + 32768u;  // 107,532

// The blobs of the reactions fired in this speed step (reaction_blobs.glsl),
// cleared by the host before each step's react phases: a request count, the
// slot keys, then one request (two words) per window cell.
const uint kWork63Blobs = kWork63LiveSlotsEnd;  // 107,532
const uint kWork63BlobSlots = kWork63Blobs + 4u;
const uint kWork63BlobSlotCount = 16u;
const uint kWork63BlobRequests = kWork63BlobSlots + kWork63BlobSlotCount;
const uint kWork63BlobsEnd = kWork63BlobRequests + 2u * 1024u * 576u;  // 1,287,200

// The effect particles' cell claims (fx_particle.glsl): a material particle
// of the ring that stops this tick appends (ring index, window cell) to the
// waiting list and claims the cell with atomicMax of kFxRingRecords - ring
// index, so the lowest ring index wins whatever the order of the threads.
// The next frame's particle_req settles the list (the winner puts its
// material into the cell) and then clears the claimed words and the count.
// Header: the waiting count and three spare words; then two words per
// waiting particle; then one claim word per window cell, 0 = unclaimed.
const uint kWork63FxWaiting = kWork63BlobsEnd;  // 1,287,200
const uint kWork63FxWaitingMax = 16384u;        // the whole ring: a record waits at most once a frame
const uint kWork63FxWaitingList = kWork63FxWaiting + 4u;
const uint kWork63FxClaims = kWork63FxWaitingList + 2u * kWork63FxWaitingMax;  // 1,319,972
const uint kWork63FxClaimsEnd = kWork63FxClaims + 1024u * 576u;                // 1,909,796

// What proj_step's step pass did to each live slot, by its index in the live
// list, for the records pass that writes the tick's events, cell edits,
// explosion animations and triggers in slot order (proj_step.comp):
//   0  outcome bits          1  the entity slot hit
//   2, 3  the position before the step (float bits)
//   4  the slot's serial before the step
// The tile-activity region (tile_activity.glsl) and the reaction spawn claims
// (spawn_claims.glsl) lie between the claims and these outcomes; spawn_claims.glsl
// refuses to compile when they no longer end where the outcomes begin.
const uint kWork63TileAndSpawnWords = 3536u;
const uint kWork63StepOutcomes = kWork63FxClaimsEnd + kWork63TileAndSpawnWords;  // 1,913,332
const uint kWork63StepOutcomeWords = 5u;
const uint kWork63StepOutcomesEnd = kWork63StepOutcomes + 32768u * kWork63StepOutcomeWords;  // 2,077,172

// The knockback of this tick's projectile hits, two words (x, y) per entity
// slot: fixed-point sums (kKnockbackUnit), whatever the order of the hits;
// the records pass adds them to the slots' ex11.yz and clears them.
const uint kWork63Knockback = kWork63StepOutcomesEnd;  // 2,077,172
const uint kWork63KnockbackEnd = kWork63Knockback + 2u * 4096u;  // 2,085,364
const float kKnockbackUnit = 4096.0;

// Writes the group counts of an indirect dispatch at word `args`: `groups`
// groups, or none.
void write_group_counts(uint args, uint groups)
{
    work63[args] = groups;
    work63[args + 1u] = 1u;
    work63[args + 2u] = 1u;
}

// The gates of the tile-list builders (tile_list.glsl): the group counts of
// the builders dispatched only while a list before them held a tile.
const uint kWork63ListGates = kWork63KnockbackEnd;  // 2,085,364
const uint kWork63ListGatesEnd = kWork63ListGates + 28u;

// The gates of the projectile and effect kernels (fx_gates.glsl).
const uint kWork63FxGates = kWork63ListGatesEnd;  // 2,085,392
const uint kWork63FxGatesEnd = kWork63FxGates + 44u;
#endif
