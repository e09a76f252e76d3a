#pragma once
// What a per-tick pass of the game logic reaches: the entity, world, view and
// frame states, the control record the host shares with the kernels, and const
// views of the last frame's read-backs. Never the GPU context or the window.
#include <cstdint>
#include <vector>

#include "core/stages/read_backs.h"

namespace kr {

class Wak;
struct RunOptions;
struct EntityWorldState;
struct WorldState;
struct ViewState;
struct FrameState;

struct TickContext {
    const RunOptions& options;
    const Wak* wak;  // the archive, for the scripts the passes run
    EntityWorldState& entities;
    WorldState& world;
    ViewState& view;
    FrameState& frame;
    float* ctrl;      // the mapped control record: the host's player words, the GPU's write-back
    ReadBacks reads;  // last frame's cells, entity records and projectile slots
    // The material records as uploaded, for the cell tests of the passes; null where no materials were loaded.
    const std::vector<uint32_t>* material_records = nullptr;
};

}  // namespace kr
