#pragma once
// The GPU layout of the rigid bodies. rigidHost (binding 31 on the device)
// holds a 16-byte count block and up to 1,024 body records of 224 bytes;
// rigidShapes (binding 30 on the device) holds 512 shape headers of 16 words
// and then the shape words: per shape width x height mask words (1 = solid)
// followed by its outline as float pairs relative to the centroid.
// kernels/include/rigid_body_record.glsl holds the same layout for the kernels.
#include <cstddef>
#include <cstdint>

namespace kr {

inline constexpr uint32_t kRigidBodiesMax = 1024;
inline constexpr uint32_t kRigidCountBlockBytes = 16;  // int32 record count, 12 bytes of zero
inline constexpr uint32_t kRigidRecordBytes = 224;
inline constexpr uint32_t kRigidRecordWords = kRigidRecordBytes / 4;
inline constexpr uint64_t kRigidHostBytes = kRigidCountBlockBytes + uint64_t(kRigidBodiesMax) * kRigidRecordBytes;
inline constexpr uint32_t kRigidJointSlots = 4;

inline constexpr uint32_t kRigidShapesMax = 512;
inline constexpr uint32_t kRigidShapeHeaderWords = 16;
inline constexpr uint32_t kRigidShapeWordsFirst = kRigidShapesMax * kRigidShapeHeaderWords;  // 8192
inline constexpr uint32_t kRigidShapeHeaderBlockBytes = kRigidShapeWordsFirst * 4;           // 32,768
inline constexpr uint32_t kRigidShapeWords = 0x100000;
inline constexpr uint64_t kRigidShapesBytes = uint64_t(kRigidShapeWords) * 4;  // 4 MiB
inline constexpr uint32_t kRigidOutlineMax = 127;                              // outline points of one shape

// Per-body pixel states (binding 41): one block of 4,096 words per record,
// a word per pixel of the body image (row-major over the shape's mask), and
// one spare block after the last record. Pixels from index 4,096 on have no
// word and never burn.
inline constexpr uint32_t kBodyPixelBlockWords = 4096;
inline constexpr uint64_t kBodyPixelBlockBytes = kBodyPixelBlockWords * 4;  // 16,384
inline constexpr uint64_t kBodyPixelSpareBlockByte = 0x1000000;
inline constexpr uint32_t kBodyPixelBurning = 1u << 31;
inline constexpr uint32_t kBodyPixelBurnt = 1u << 30;
inline constexpr uint32_t kBodyPixelFadeShift = 16;  // bits 16-23
inline constexpr uint32_t kBodyPixelAgeMask = 0xffff;

// Burnt-pixel reports in the control block (binding 23): an int count at
// byte 144 and up to 256 reports of 16 bytes from byte 160.
inline constexpr uint32_t kBurntReportCountByte = 144;
inline constexpr uint32_t kBurntReportsByte = 160;
inline constexpr uint32_t kBurntReportsMax = 256;

// The burn kernel writes its reports after those already in the control
// block: the tick that takes them, read or not, sets the count back to 0,
// so that every tick has the whole room for its own.
inline void clear_burnt_pixel_reports(float* ctrl) { ctrl[kBurntReportCountByte / 4] = 0.0f; }

// RigidBodyRecord::flags
namespace rigid_flag {
inline constexpr uint32_t asleep = 0x1;
inline constexpr uint32_t free_record = 0x2;
inline constexpr uint32_t nailed = 0x4;
inline constexpr uint32_t cpu_pose = 0x8;  // the pose comes from the CPU physics system
inline constexpr uint32_t sink = 0x200;    // goes through sand
inline constexpr uint32_t not_platform = 0x400;
inline constexpr uint32_t bullet = 0x800;
inline constexpr uint32_t chunk = 0x10000;  // body of a terrain chunk broken loose
}  // namespace rigid_flag

// Positions in world cell pixels (the centroid), velocities per frame, angles
// in radians.
struct RigidBodyRecord {
    float x = 0, y = 0;
    float angle = 0;
    float omega = 0;
    float vx = 0, vy = 0;
    float restitution = 0.2f;
    float friction = 0.3f;
    int32_t shape = 0;
    int32_t owner = 0;  // GPU entity slot of the owning entity
    uint32_t flags = 0;
    uint32_t sleep_timer = 0;        // frames at rest; the host only resets it
    float pivot_x = 0, pivot_y = 0;  // mask coordinates of the owner's origin
    float density = 1.0f;
    uint32_t reserved15 = 0;
    float prev_x = 0, prev_y = 0, prev_angle = 0;
    float nail_break = 0;
    float speed_threshold = 0;  // pixels per frame
    float nail_x = 0, nail_y = 0;
    float nail_strength = 0;
    float group = 0;
    float group_on = 0;
    uint32_t kernel_word = 0;  // the kernels' own: 1 while the body has burning pixels
    uint32_t reserved27 = 0;
    int32_t joint_partner[kRigidJointSlots] = {-1, -1, -1, -1};
    float joint_anchor[kRigidJointSlots][4] = {};  // own x, y, partner x, y, relative to the centroids
    float joint_value[kRigidJointSlots] = {};
    float liquid_drag = 0.7f;
    float linear_damping = 0;
    float angular_damping = 0;
    float origin_plus_one = 0;  // slot + 1 of the creature or prop the body belongs to; 0 none
};

// Header k of rigidShapes at words 16k ... 16k + 15.
struct RigidShapeHeader {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t mask_word = 0;     // >= 8192
    uint32_t outline_word = 0;  // float pairs
    uint32_t outline_points = 0;
    float centroid_x = 0, centroid_y = 0;  // mask pixels
    float pixel_count = 0;
    float moment = 0;
    float radius = 0;
    uint32_t unused[6] = {};
};

static_assert(sizeof(RigidBodyRecord) == kRigidRecordBytes && kRigidHostBytes == 229392);
static_assert(offsetof(RigidBodyRecord, shape) == 32 && offsetof(RigidBodyRecord, sleep_timer) == 44);
static_assert(offsetof(RigidBodyRecord, prev_x) == 64 && offsetof(RigidBodyRecord, group) == 96);
static_assert(offsetof(RigidBodyRecord, kernel_word) == 104 && offsetof(RigidBodyRecord, joint_partner) == 112);
static_assert(offsetof(RigidBodyRecord, joint_anchor) == 128 && offsetof(RigidBodyRecord, joint_value) == 192);
static_assert(offsetof(RigidBodyRecord, liquid_drag) == 208 && offsetof(RigidBodyRecord, origin_plus_one) == 220);
static_assert(sizeof(RigidShapeHeader) == kRigidShapeHeaderWords * 4 && offsetof(RigidShapeHeader, radius) == 36);
static_assert(kRigidShapeWordsFirst == 8192 && kRigidShapesBytes == 0x400000);
static_assert(kBodyPixelSpareBlockByte == kRigidBodiesMax * kBodyPixelBlockBytes);

}  // namespace kr
