#pragma once
// The remains of a dead creature made of ragdoll parts: each part picture a
// new image slot with its own rigid body (mirrored for a creature facing the
// other way), blood sprays and burning pixels on the parts, and joints where
// neighbouring pictures overlap. The stored parts are bounded: the oldest
// corpses go whole, and their slots are taken again, the last freed first.
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "data/image.h"
#include "gpu/edits_record.h"

namespace kr {

class MaterialTable;
class Wak;
struct EntityState;
struct EntityUploads;
struct GpuSlots;
struct MaterialDef;
struct PhysicsState;

inline constexpr int kCorpsePartsKept = 640;  // a death evicts old corpses from this many stored parts
inline constexpr size_t kConversionCirclesMax = 64;

struct CorpseState {
    std::deque<std::vector<int>> corpse_groups;  // oldest first: the part slots of each corpse
    int corpse_part_count = 0;
    std::vector<int> free_part_slots;                 // slots of evicted parts, taken from the back
    std::map<std::string, Image> ragdoll_images;      // by archive path, loaded on first use
    std::vector<EditRecord> material_conversion_circles;  // mode 1 circles, moved into the frame's cell edits
};

// The blood a part holds: a = amount / total x absolute with an absolute amount (and a total), else
// amount x 1000; then trunc(float(trunc(a) x trunc(multiplier x factor)) x (0.8 + 0.40000004 r)).
int corpse_liquid_reserve(float r, float multiplier, float factor, double amount, double total, int absolute);

// What a corpse is made of: the dead slot's record (a copy), its sprite's origin, the ragdoll.
struct CorpseRequest {
    const EntityState* dead = nullptr;
    int slot = 0;
    int origin_x = 0, origin_y = 0;
    std::vector<std::string> images;  // ragdoll picture paths, in file order
    const MaterialDef* material = nullptr;  // the ragdoll material; null when it does not exist
    bool blood = false;
    bool cosmetic_blood = false;  // blood_spray_create_some_cosmetic "1"
    int blood_material = -1;
    int32_t blood_colour = 0;
    int absolute_blood = -1;  // ragdoll_blood_amount_absolute, truncated
    float gore = 1;           // the gore multiplier of the frame
};

struct CorpseMaker {
    GpuSlots& slots;
    EntityUploads& uploads;
    PhysicsState& physics;  // body table, makeRigid and its state, body tables, corpses
    const MaterialTable& materials;
    const Wak* wak = nullptr;  // the ragdoll pictures; null: none load
    std::mt19937& rng;
    bool no_joint_break = false;  // KR_NOJBREAK
    // The 16,384 bytes of a body's pixel states (queued while the frame batches uploads). Empty: not sent.
    std::function<void(int body, const std::vector<uint32_t>& words)> write_body_pixels = {};
};

// Makes the corpse's parts, their bodies and joints, and files it; returns its part slots.
std::vector<int> make_corpse(CorpseMaker& m, const CorpseRequest& r);

// The picture of a ragdoll path, decoded once for the run (0 x 0 when missing).
const Image& ragdoll_image(CorpseMaker& m, const std::string& path);

}  // namespace kr
