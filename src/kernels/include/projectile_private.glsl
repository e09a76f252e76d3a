#ifndef KR_PROJECTILE_PRIVATE_GLSL
#define KR_PROJECTILE_PRIVATE_GLSL
// What proj_spawn and proj_step keep in the kernel-private parts of a
// projectile slot and in the fxState counters:
//   d.y        the slot's spawn record (0..4095), for its triggers
//   d.z bits 0-2   trigger k has fired
//   d.z bit 3      the CPU twin was asked for (-4 raised); the slot's end raises -5
//   d.z bits 8-9   team (1 or 2); the cell kernels' bounce reads it
//   d.z bit 10     the caller's flag of the spawn request
//   d.z bit 11     friendly fire from the shot's row
//   e.y        the negated CPU entity linked by the spawn request, else 0
//   fcnt[0]    slot cursor: where the next free-slot scan starts
//   fcnt[1]    the last serial given out
const int kFProjTriggerFired = 1;  // shifted left by the trigger index
const int kFProjTwinAsked = 1 << 3;
const int kFProjTeamShift = 8;
const int kFProjTeamMask = 3 << 8;
const int kFProjCallerFlag = 1 << 10;
const int kFProjFriendlyFire = 1 << 11;

const uint kFcntSlotCursor = 0u;
const uint kFcntSerial = 1u;
// One past the highest slot that may be in use: raised by proj_spawn as it
// launches, lowered by proj_step's set-up pass to one past the highest live one.
const uint kFcntSlotsEnd = 2u;
#endif
