#ifndef KR_PROJECTILE_EVENTS_GLSL
#define KR_PROJECTILE_EVENTS_GLSL
// The projectile events for the host in fxXev (binding 37): a count, then at
// most 512 events of four lanes; lane z of a first record holds the code.
// gpu/projectile_events.h holds the same layout and codes for the host.
const uint kProjectileEventsMax = 512u;

const float kXevHitCreature = -1.0;
const float kXevLoadedEntities = -2.0;
const float kXevScriptShot = -3.0;
const float kXevTwinNeeded = -4.0;
const float kXevTwinEnded = -5.0;
const float kXevCollisionSpawn = -6.0;
const float kXevElectricity = -7.0;
const float kXevBounce = -8.0;
const float kXevCriticalHit = -9.0;
const float kXevBodyImpulse = -10000.0;   // minus the rigid body
const float kXevBodyVelocity = -30000.0;  // minus the rigid body

const float kXevExplosionBelow = -0.5;
const float kXevBodyPixelsFrom = 1.5;
const uint kXevShooterBits = 0xfffffu;
const uint kXevTeamShift = 20u;
#endif
