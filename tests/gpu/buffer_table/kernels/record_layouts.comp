#version 450
// Writes the record constants the kernels see into binding 53, in the order
// the host test lists them, so that host and kernel layouts are compared.
#include "ctrl_record.glsl"
#include "edits_record.glsl"
#include "far_map.glsl"
#include "hit_liquid.glsl"
#include "cell_probe.glsl"
#include "world_cuts.glsl"
#include "material_record_size.glsl"
#include "bind/probe.glsl"

layout(local_size_x = 1) in;

void main()
{
    uint v[] = uint[](kCtrlWords, kCtrlEntitySlots, kCtrlTick, kCtrlPlayerPresent, kCtrlAimX, kCtrlCreatureProjectile,
                      kCtrlPlayerX, kCtrlPlayerY, kCtrlCamOffsetX, kCtrlRenderAlpha, kCtrlGravityScale,
                      kEditsHeaderWords, kEditsRecordWords, kEditsMaxRecords, kEditMode, kEditMaterial, kEditModeB,
                      kFarMapSide, kFarSlots, kFarMapInFlight, kFarMapNewCount, kFarMapNewRecords, kFarMapWords,
                      kFarBlockWords, kHitLiquidHeaderWords, kHitLiquidProfileWords, kHitLiquidProjectilesWord,
                      kProbeHeaderWords, kProbeRecordWords, kProbeMax, kProbeAnswered, kProbeLive,
                      uint(kShiftModeProbe), kCutsHeaderWords, kCutRecordWords, kCutSeed, kCutYHigh,
                      kMaterialRecordWords, kMaterialUniformRecords);
    for (int i = 0; i < v.length(); ++i)
        probe[i] = v[i];
}
