#pragma once
// The hand-off of projectile scripts to the GPU Lua program: the runs the GPU
// took this frame, the frame's neighbour fields, and what the queueing hook,
// the CPU replay and the frame's batch step reach.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gpulua/lua_tasks.h"

namespace kr {

class EntityRuntime;
class ProjectileTypes;
class Wak;
struct GpuLuaProgramSet;
struct TwinServices;

// One script run the GPU took.
struct GpuLuaBatchEntry {
    int entity = 0;
    int component = 0;
    std::string file;
};

struct GpuLuaHandoff {
    // The switch: the GPU Lua pipeline exists and GPU Lua was not switched off.
    bool on = false;
    bool replaying = false;                        // the CPU replay runs: every run is declined
    std::vector<GpuLuaBatchEntry> batch;           // in order
    std::vector<lua_tasks::NeighborField> fields;  // at most lua_tasks::kMaxFields
    int overflow_frame = INT_MIN;                  // the frame the field list last overflowed
    bool in_sync = false;                          // the last projectile_twins_in_sync result
    int in_sync_frame = INT_MIN;                   // and the frame it was computed for

    // What the hook reaches; null members: the run stays on the CPU.
    EntityRuntime* world = nullptr;
    GpuLuaProgramSet* programs = nullptr;  // the watched sources
    const Wak* wak = nullptr;
    const TwinServices* twins = nullptr;  // twin list, read-back slots, GPU entity slots
    const ProjectileTypes* types = nullptr;
    // Queues bytes for LuaTasks (binding 64) at a byte offset; the GPU gets them with the next submit.
    std::function<void(uint64_t offset, const void* bytes, size_t size)> write_tasks = {};
};

}  // namespace kr
