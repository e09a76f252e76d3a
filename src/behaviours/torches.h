#pragma once
// TorchComponents: a torch goes out when the cell over its flame is smothered
// long enough, and while it burns it tries to ignite what it touches. The
// torch state lives in the component's fields; its fire shows through the
// components tagged "fire".
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "entities/gpu_slots.h"
#include "gpu/edits_record.h"

namespace kr {

struct TorchesContext {
    GpuSlots& slots;                                  // the entity world and the GPU positions
    const uint32_t* cells = nullptr;                  // last frame's 1024 x 576 read-back; null: none yet
    int32_t cells_x = 0, cells_y = 0;                 // the read-back's origin
    std::span<const uint32_t> material_records = {};  // the uploaded material records, word 1 of each the flags
    std::mt19937& rng;                                // the torches' own generator
    std::vector<EditRecord>& edits;                   // the frame's cell edits
};

void run_torches(TorchesContext& c);

}  // namespace kr
