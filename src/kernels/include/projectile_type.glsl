#ifndef KR_PROJECTILE_TYPE_GLSL
#define KR_PROJECTILE_TYPE_GLSL
// Words of a ProjectileType record in FxTables (binding 33): 72 words, type t
// at row 18 t, word w in row w / 4, lane w mod 4. Only the words the
// projectile kernels read are named; spells/projectile_types.cpp packs them.
// Include after bind/fxTables.glsl.
const uint kTypeSpeedMin = 0u;
const uint kTypeSpeedMax = 1u;
const uint kTypeDamage = 2u;
const uint kTypeLifetime = 3u;
const uint kTypeGravity = 4u;      // per tick squared
const uint kTypeAirFriction = 5u;  // per tick
const uint kTypeDirectionRandom = 6u;
const uint kTypeFlags = 7u;  // t1.w
const uint kTypeExplosionRadius = 8u;
const uint kTypeExplosionDamage = 9u;
const uint kTypeDurability = 10u;  // stains x 4096 + max durability destroyed
const uint kTypeCreateCell = 11u;
const uint kTypeCreateCellRate = 12u;
const uint kTypeExplosionAnim = 13u;
const uint kTypeSpritePixels = 20u;  // word pool offset of the first pixel
const uint kTypeSpriteWidth = 21u;   // 0: no picture
const uint kTypeSpriteHeight = 22u;
const uint kTypeSpriteFrames = 23u;
const uint kTypeSpriteFrameWait = 24u;  // ticks per frame
const uint kTypeColour = 25u;           // 0xRRGGBB
const uint kTypeMuzzleFlashAnim = 28u;
const uint kTypeBounces = 29u;
const uint kTypeRayEnergy = 30u;
const uint kTypePushStrengths = 31u;  // two halves
const uint kTypeKnockback = 36u;
const uint kTypeLoadFlags = 39u;
const uint kTypeDetectDistance = 40u;
const uint kTypeMaxTurnRate = 43u;
const uint kTypeHoming = 44u;
const uint kTypeScripts = 45u;  // t11.y
const uint kTypeDamageEvery = 46u;
const uint kTypePenetrateSpeed = 60u;
const uint kTypeGroundPenetration = 61u;
const uint kTypeGroundPenetrationDurability = 62u;
const uint kTypeBounceEnergy = 63u;
const uint kTypeMotionFlags = 64u;  // t16.x
const uint kTypeTerminalVelocity = 66u;
const uint kTypeGravityX = 68u;
const uint kTypeLifetimeRandomness = 70u;

// t1.w
const uint kTypeOnCollisionDie = 1u << 0;
const uint kTypeExplodes = 1u << 1;
const uint kTypeNotSquare = 1u << 3;
const uint kTypeAdditive = 1u << 4;
const uint kTypeDieOnLiquid = 1u << 6;
const uint kTypeFriendlyFire = 1u << 7;
const uint kTypeDontHitPlayer = 1u << 8;
const uint kTypeNoSpriteComponent = 1u << 13;
const uint kTypeShooterFramesShift = 16u;  // 8 bits, 255 never
// t11.y
const uint kTypeCpuScripts = 1u << 0;
const uint kTypeNoWorldCollision = 1u << 1;
const uint kTypePenetrateEntities = 1u << 2;
const uint kTypeNoEntityCollision = 1u << 3;
// t16.x
const uint kTypePenetrateWorld = 1u << 0;
const uint kTypeBounceAlways = 1u << 1;
const uint kTypeTerminal = 1u << 6;
const uint kTypeSpawnEntity = 1u << 10;
const uint kTypeBounceFx = 1u << 11;
// word 39
const uint kTypeLoadsEntities = 1u << 12;
// word 44
const uint kTypeHomes = 1u << 0;
const uint kTypeTargetsShooter = 1u << 2;

uint type_word(uint t, uint w) { return ft[t * kProjectileTypeRows + (w >> 2)][w & 3u]; }
float type_float(uint t, uint w) { return uintBitsToFloat(type_word(t, w)); }
int type_int(uint t, uint w) { return int(type_word(t, w)); }
uint type_index(int d_x) { return uint(clamp(d_x, 0, int(kProjectileTypes) - 1)); }
#endif
