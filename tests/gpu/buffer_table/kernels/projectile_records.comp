#version 450
// Writes known values into the projectile buffers through the kernels'
// record layouts, and the record constants the kernels see into fxTex from
// word 0, in the order the host test lists them.
#include "bind/fxTables.glsl"
#include "bind/fxTex.glsl"
#include "bind/fxHost.glsl"
#include "bind/fxState.glsl"
#include "bind/fxXev.glsl"
#include "bind/fxCtl.glsl"
#include "bind/partReq.glsl"

layout(local_size_x = 1) in;

void main()
{
    const uint s = kProjectileSlots - 1u;
    fprojs[s].a = vec4(1, 2, 3, 4);
    fprojs[s].b = vec4(5, 6, 7, 8);
    fprojs[s].c = vec4(9, 10, 11, 12);
    fprojs[s].d = ivec4(13, 14, kFProjKilled | kFProjHandedOver, 16);
    fprojs[s].e = vec4(17, 18, 19, 20);
    fprojs[s].f = vec4(21, 22, 23, 24);
    fxRing[kFxRingRecords - 1u] =
        FxEvent(vec2(1, 2), vec2(3, 4), 5.0, 6.0, 7.0, 0x123456u | kFxEventFlagB, 9u, kFxEventWaitingKind, 11u, 12u);
    fxFlares[0] = 0xf1a4e000u;
    fxFlares[fxFlares.length() - 1] = 0xf1a4e001u;

    spawnRequestCount[1] = 7;
    spawnRequests[kSpawnRequestsPerList + kSpawnRequestsPerList - 1u] =
        SpawnRequest(vec2(1, 2), vec2(3, 4), 5.0, 6.0, -7.0, 8.0);
    shotRows[kShotModifierRows - 1u] = ShotModifierRow(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    spawnRecords[kProjectileSpawnRecords - 1u] = ProjectileSpawnRecord(
        511, 2, 0, 0, ivec4[3](ivec4(1, 60, 2047, 2046), ivec4(3, 0, 12, 12), ivec4(0, 0, -1, -1)));
    fxHostKernel[fxHostKernel.length() - 1] = 0xabcdu;

    ft[(kProjectileTypes - 1u) * kProjectileTypeRows + kProjectileTypeRows - 1u] = uvec4(1, 2, 3, 4);
    ft[kEffectAnimRow + (kEffectAnimRecords - 1u) * kEffectAnimRows + 3u] = uvec4(5, 6, 7, 8);
    ft[kEmitterRow + (kEmitterRecords - 1u) * kEmitterRows] = uvec4(9, 10, 11, 12);
    ft[kVerletRow + (kVerletRecords - 1u) * kVerletRows + kVerletRows - 1u] = uvec4(13, 14, 15, 16);

    xevCount = 2u;
    xev[0] = vec4(10, 20, kXevTwinNeeded, 5);
    xev[kProjectileEventsMax - 1u] = vec4(1, 2, kXevBodyImpulse - 3.0, uintBitsToFloat(packHalf2x16(vec2(1.5, -2.0))));

    partReqCount = 1u;
    partReqs[kParticleRequestsMax - 1u] = ParticleRequest(vec2(1, 2), vec2(3, 4), 5.0, 6.0, 7.0, 8.0,
                                                          0xabcdefu | kParticleEmittedBit, kParticleEmittedCell, 42,
                                                          kParticleGlows | (55u << kParticleTransparencyShift));

    fxCtl[kFxControlShakeWord] = 1500u;
    fxCtl[kFxControlWords - 1u] = 77u;

    uint v[] = uint[](uint(kFProjKilled), uint(kFProjHandedOver), floatBitsToUint(kProjectileUnlimitedLifetime),
                      kFxEventFlagA, kFxEventFlagB, kFxEventHostKind, kFxEventWaitingKind,
                      floatBitsToUint(kXevHitCreature), floatBitsToUint(kXevLoadedEntities),
                      floatBitsToUint(kXevScriptShot), floatBitsToUint(kXevTwinNeeded), floatBitsToUint(kXevTwinEnded),
                      floatBitsToUint(kXevCollisionSpawn), floatBitsToUint(kXevElectricity),
                      floatBitsToUint(kXevBounce), floatBitsToUint(kXevCriticalHit), floatBitsToUint(kXevBodyImpulse),
                      floatBitsToUint(kXevBodyVelocity), floatBitsToUint(kXevExplosionBelow),
                      floatBitsToUint(kXevBodyPixelsFrom), kXevShooterBits, kXevTeamShift, kFxControlSpawnWord,
                      kCastShotRows, kCastRingSpawnRecords, kSpawnTriggersMax, kSpawnOwnerTeamMask,
                      kSpawnOwnerExplicit, kSpawnOwnerHerdShift, kSpawnOwnerHerdMask, kSpawnOwnerCallerFlag,
                      kShotRowLightningUnit, kShotRowLightningMax, kShotRowCriticalMax, kShotRowFriendlyFire,
                      kShotRowTrailMaterialShift, kShotRowTrailMaterialMask, kShotRowTrailAmountShift,
                      kShotRowTrailAmountMax, kFxTablesRows, kFxPoolWords, kFxPoolEngineBase,
                      uint(kParticleEmitted), uint(kParticleVisual), uint(kParticleCosmetic),
                      uint(kParticleEmittedCell), uint(kParticleMaterial), kParticleColourMask,
                      kParticleNotEmittedBit, kParticleEmittedBit, kParticleNoCellCollision, kParticleNotForced,
                      kParticleGlows, kParticleNoFade, kParticleTransparencyShift);
    for (int i = 0; i < v.length(); ++i)
        fxTex[i] = v[i];
}
