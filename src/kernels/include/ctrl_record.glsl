#ifndef KR_CTRL_RECORD_GLSL
#define KR_CTRL_RECORD_GLSL
// Word numbers of the control block (binding 23); gpu/ctrl_record.h holds
// the same numbers for the host.
const uint kCtrlWords = 1324u;
const uint kCtrlMoveX = 0u;
const uint kCtrlUp = 1u;
const uint kCtrlKick = 2u;
const uint kCtrlEntitySlots = 3u;
const uint kCtrlTick = 4u;
const uint kCtrlPlayerPresent = 5u;
const uint kCtrlAttackHits = 6u;
const uint kCtrlAimX = 8u;
const uint kCtrlAimY = 9u;
const uint kCtrlDown = 10u;
const uint kCtrlCreatureProjectile = 11u;
const uint kCtrlPlayerX = 12u;
const uint kCtrlPlayerY = 13u;
const uint kCtrlPlayerHp = 14u;
const uint kCtrlPlayerFacing = 15u;
const uint kCtrlPlayerFlight = 16u;
const uint kCtrlPlayerAir = 18u;
const uint kCtrlCamOffsetX = 20u;
const uint kCtrlCamOffsetY = 21u;
const uint kCtrlRenderAlpha = 22u;
const uint kCtrlGravityScale = 23u;
const uint kCtrlReverseOrder = 24u;  // tests: lane_order.glsl
const uint kCtrlBlindness = 35u;     // float
const uint kCtrlPlayerDeaths = 37u;  // float
const uint kCtrlSavingGraces = 38u;  // int
const uint kCtrlExtraLives = 39u;    // int
#endif
