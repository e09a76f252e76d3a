#pragma once
// What the frame's HUD steps see: the frame's HUD record, the HUD's own state,
// the entity, player, view, frame and physics states, the projectiles' sprite
// pictures, last frame's read-backs, the window input, the control block and
// the mapped overlay staging buffer. Never the GPU context or the window.
#include <cstdint>
#include <functional>
#include <span>

#include "core/diagnostics/frame_stat_lines.h"
#include "gpu/read_backs.h"

namespace kr {

struct ClipEditor;
class MaterialTable;
class Wak;
struct EntityWorldState;
struct FrameState;
struct HudFrame;
struct HudState;
struct PhysicsState;
struct PlayerState;
struct ProjectileState;
struct ViewState;
struct WindowInput;

struct HudContext {
    HudFrame& hud;
    HudState& state;
    EntityWorldState& entities;
    const PlayerState& player;
    const ViewState& view;
    FrameState& frame;
    const PhysicsState& physics;
    ProjectileState* projectiles;  // null before start-up made them
    ReadBacks reads;
    WindowInput& input;  // the requests a step consumes are cleared here
    float* ctrl = nullptr;               // the mapped control block; the player's event counters are zeroed here
    uint8_t* overlay_stage = nullptr;    // the mapped overlay staging buffer
    std::function<void(double x, double y)> teleport_player = {};  // the engine's one teleport; empty: none
    ClipEditor* clip_editor = nullptr;  // when the clip editor was open at the frame start: drawn over the HUD
    FrameTimes times = {};              // the frame's and the GPU's times, for the frame statistics
    bool castprobe = false;             // the run's castprobe mode: the debug tools switch themselves on
    const Wak* wak = nullptr;                  // the archive the item pictures come from; null: no item panels
    const MaterialTable* materials = nullptr;  // the flasks' colours; null: none
    uint32_t* fx_words = nullptr;  // the mapped fxTex, whose HandPool the held items and the cape fill
    std::span<const uint32_t> material_records = {};  // as uploaded; the cape's cells
};

}  // namespace kr
