#pragma once
// What a per-tick pass of the game logic reaches: the entity, world, view and
// frame states, the control record the host shares with the kernels, and const
// views of the last frame's read-backs. Never the GPU context or the window.
#include <cstdint>
#include <vector>

#include "gpu/read_backs.h"

namespace kr {

class Wak;
class MaterialTable;
struct RunOptions;
struct ProjectileState;
struct TestSwitchPlan;
struct EntityWorldState;
struct PlayerState;
struct WorldState;
struct ViewState;
struct FrameState;
struct GpuEventState;
struct ModState;
struct PhysicsState;
class FrameProfiler;
struct CoreCallbacks;
struct AudioState;
struct WindowInput;
struct HudState;

struct TickContext {
    const RunOptions& options;
    const Wak* wak;  // the archive, for the scripts the passes run
    EntityWorldState& entities;
    PlayerState& player;  // the gun, the inventory and the selected slots
    WorldState& world;
    ViewState& view;
    FrameState& frame;
    float* ctrl;      // the mapped control record: the host's player words, the GPU's write-back
    ReadBacks reads;  // last frame's cells, entity records and projectile slots
    // The material records as uploaded, for the cell tests of the passes; null where no materials were loaded.
    const std::vector<uint32_t>* material_records = nullptr;
    const MaterialTable* materials = nullptr;  // the run's materials by name and index; null where none were loaded
    ProjectileState* projectiles = nullptr;    // the GPU projectile system and kinds; null in runs without them
    const TestSwitchPlan* test_switches = nullptr;  // the frame loop's test switches; null: none set
    GpuEventState* gpu_events = nullptr;            // host events queued here join the next walk of the GPU events
    ModState* mods = nullptr;                       // the mod host whose world callbacks the tick runs; null: none
    PhysicsState* physics = nullptr;                // the rigid bodies; null: none
    uint32_t* window_cells = nullptr;               // reads.cells for the passes that change single cells; null: none
    FrameProfiler* profiler = nullptr;              // for the sections a pass opens inside its own; null: none
    const CoreCallbacks* callbacks = nullptr;       // the engine's window tests; null: none
    AudioState* audio = nullptr;                    // the audio client and the entity sounds; null: none
    WindowInput* input = nullptr;  // the number keys, the wheel and the Q key the tick consumes; null: none
    HudState* hud = nullptr;       // the item pictures the inventory lays out; null: none
};

}  // namespace kr
