#pragma once
// Every long-lived object of one run, one member per subsystem, declared in
// the order start-up creates them, so that they are destroyed in the reverse
// order when the run ends. Only the frame loop, start-up and the glue see the
// whole engine; every stage takes the states it touches.
#include <memory>
#include <string>

#include "audio/sounds/audio_state.h"
#include "behaviours/player_state.h"
#include "bodies/physics_state.h"
#include "capture/capture_state.h"
#include "core/diagnostics/diagnostics.h"
#include "core/loop/hud_state.h"
#include "core/loop/core_callbacks.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/material_state.h"
#include "core/loop/mod_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/startup/material_relations.h"
#include "core/startup/run_options.h"
#include "core/startup/startup_gpu_lua.h"
#include "gpu/gpu_buffers.h"
#include "gpu/gpu_context.h"
#include "gpulua/gpu_lua_state.h"
#include "platform/window.h"
#include "sky/sky_state.h"
#include "spells/frame/gpu_event_state.h"
#include "spells/frame/projectile_state.h"

namespace kr {

class Wak;
struct GpuLuaProgramSet;

struct Engine {
    RunOptions options;
    std::string wak_path;

    std::unique_ptr<Wak> wak;
    ModState mods;  // the save profile and the mod host
    MaterialState materials;
    std::unique_ptr<Window> window;
    std::unique_ptr<GpuContext> g;
    GpuLuaBuild gpu_lua_build;  // the GPU Lua programs and pipeline being built, joined before the context goes
    WorldState world;
    EntityWorldState entities;
    PlayerState player;  // the gun, the inventory and the selected slots; destroyed before the entity world
    MappedBuffers mapped;
    bool buffers_made = false;
    PhysicsState physics;  // the rigid bodies, set up with the buffers
    ProjectileState projectiles;
    std::unique_ptr<GpuLuaProgramSet> gpu_lua;  // the GPU Lua programs while GPU Lua is on
    GpuLuaHandoff gpu_lua_handoff;              // the scripts handed to the GPU Lua program this frame
    GpuEventState gpu_events;
    SkyState sky;
    Diagnostics diagnostics;
    AudioState audio;  // the audio client; shut down before the profiler goes
    CaptureState capture;  // the clip recorder and the world file; goes before the GPU buffers
    ViewState view;
    FrameState frame;
    MaterialRelations material_relations;  // the impact sounds' table, read with the host callbacks
    CoreCallbacks callbacks;               // the engine's own callbacks for other subsystems
    HudState hud;                          // the overlay canvas, the HUD's pictures and fonts, the tile staging

    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();
};

}  // namespace kr
