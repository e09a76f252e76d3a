#ifndef KR_RIGID_BODY_RECORD_GLSL
#define KR_RIGID_BODY_RECORD_GLSL
// The rigid-body records (binding 31: a 4-word count block, then 56 words per
// record) and shapes (binding 30: 512 headers of 16 words, then mask words
// and outlines); physics/rigid_body_record.h is the host's copy of the layout.
const uint kRigidBodiesMax = 1024u;
const uint kRigidCountBlockWords = 4u;
const uint kRigidRecordWords = 56u;

// Word numbers inside a record.
const uint kRbX = 0u;
const uint kRbY = 1u;
const uint kRbAngle = 2u;
const uint kRbOmega = 3u;
const uint kRbVx = 4u;
const uint kRbVy = 5u;
const uint kRbRestitution = 6u;
const uint kRbFriction = 7u;
const uint kRbShape = 8u;
const uint kRbOwner = 9u;
const uint kRbFlags = 10u;
const uint kRbSleepTimer = 11u;
const uint kRbPivotX = 12u;
const uint kRbPivotY = 13u;
const uint kRbDensity = 14u;
const uint kRbPrevX = 16u;
const uint kRbPrevY = 17u;
const uint kRbPrevAngle = 18u;
const uint kRbNailBreak = 19u;
const uint kRbSpeedThreshold = 20u;
const uint kRbNailX = 21u;
const uint kRbNailY = 22u;
const uint kRbNailStrength = 23u;
const uint kRbGroup = 24u;
const uint kRbGroupOn = 25u;
const uint kRbKernelWord = 26u;  // 1 while the body has burning pixels
const uint kRbJointPartner = 28u;
const uint kRbJointAnchor = 32u;
const uint kRbJointValue = 48u;
const uint kRbLiquidDrag = 52u;
const uint kRbLinearDamping = 53u;
const uint kRbAngularDamping = 54u;
const uint kRbOriginPlusOne = 55u;  // float: slot + 1 of the owning creature or prop, 0 none

// Flag bits of word kRbFlags.
const uint kRigidAsleep = 0x1u;
const uint kRigidFree = 0x2u;
const uint kRigidNailed = 0x4u;
const uint kRigidCpuPose = 0x8u;
const uint kRigidSink = 0x200u;
const uint kRigidNotPlatform = 0x400u;
const uint kRigidBullet = 0x800u;
const uint kRigidChunk = 0x10000u;

// Shape headers: header k at words 16k ... 16k + 15.
const uint kRigidShapesMax = 512u;
const uint kRigidShapeHeaderWords = 16u;
const uint kRigidShapeWordsFirst = 8192u;
const uint kRigidOutlineMax = 127u;  // outline points of one shape
const uint kRsWidth = 0u;
const uint kRsHeight = 1u;
const uint kRsMaskWord = 2u;
const uint kRsOutlineWord = 3u;
const uint kRsOutlinePoints = 4u;
const uint kRsCentroidX = 5u;
const uint kRsCentroidY = 6u;
const uint kRsPixelCount = 7u;
const uint kRsMoment = 8u;
const uint kRsRadius = 9u;

// Per-body pixel states (binding 41): 4,096 words per record.
const uint kBodyPixelBlockWords = 4096u;
const uint kBodyPixelBurning = 1u << 31;
const uint kBodyPixelBurnt = 1u << 30;
const uint kBodyPixelFadeShift = 16u;
const uint kBodyPixelAgeMask = 0xffffu;

// Burnt-pixel reports in the control block (binding 23), in words.
const uint kBurntReportCountWord = 36u;  // byte 144
const uint kBurntReportsWord = 40u;      // byte 160, 4 words a report
const uint kBurntReportsMax = 256u;

uint rigid_word(uint record, uint word) { return kRigidCountBlockWords + record * kRigidRecordWords + word; }
uint shape_word(uint shape, uint word) { return shape * kRigidShapeHeaderWords + word; }
#endif
