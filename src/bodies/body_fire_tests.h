#pragma once
// Two fire tests of automated runs on the bodies whose owner slot has a
// material (its ex5.z lane above 0): KR_IGNITE lights one pixel of each such
// body at tick 20, KR_FIREAT drops fire on each from tick 20 to 299.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "entities/entity_state.h"
#include "gpu/edits_record.h"
#include "physics/rigid_body_record.h"

namespace kr {

class RigidBodyTable;

// A lit pixel's state in the body's block of the pixel states: burning, fading from 50.
inline constexpr uint32_t kIgnitedPixelWord = kBodyPixelBurning | (50u << kBodyPixelFadeShift);
inline constexpr int kBodyFireFirstTick = 20;
inline constexpr int kFireAtLastTick = 299;
inline constexpr size_t kFireAtEditsBefore = 60;  // KR_FIREAT adds while the list holds fewer edits

struct BodyFireTestWorld {
    const RigidBodyTable& bodies;
    std::span<const EntityState> ents;  // the host copy of the entity records
    uint32_t live_slots = 0;
    int frame = 0;
    bool ignite = false;   // KR_IGNITE
    bool fire_at = false;  // KR_FIREAT
    int fire = -1;         // the material "fire", -1 when the run has none: no fire drops
    std::vector<EditRecord>* cell_edits = nullptr;
    // Writes a word of the pixel states at its byte at once. Empty: nothing is lit.
    std::function<void(uint64_t byte, uint32_t word)> write_pixel_state = {};
};

// The solid pixel of the shape nearest its centre that has a state word (row-major index below 4,096); -1 for
// none or a record without a shape.
int body_centre_pixel(const RigidBodyTable& bodies, const RigidBodyRecord& r);

// The tests that are due at the frame, each with its lines ("ignited body %d slot %d pixel %d").
void run_body_fire_tests(const BodyFireTestWorld& w);

}  // namespace kr
