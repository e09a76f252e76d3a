#pragma once
// The frame loop's own state: the fixed-step clock, the push constants, the
// two recordings' state across frames, the render switches and the timers.
#include <chrono>
#include <vector>

#include "behaviours/damage_numbers.h"
#include "behaviours/player_control.h"
#include "core/hud/debug_tools.h"
#include "core/hud/item_prompt.h"
#include "core/loop/frame_clock.h"
#include "core/loop/ui_frame.h"
#include "core/recording/render_recording.h"
#include "core/recording/simulation_recording.h"
#include "core/stages/arena_props.h"
#include "core/stages/brush.h"
#include "core/stages/inventory_tick_state.h"
#include "core/stages/key_state.h"
#include "core/testing/test_hooks.h"
#include "entities/world_cell_hooks.h"
#include "gpu/edits_record.h"
#include "gpu/gpu_write.h"
#include "gpu/push_constants.h"
#include "spells/frame/player_cast.h"
#include "ui/hud_frame.h"
#include "ui/screen_messages.h"

namespace kr {

// The GPU writes of the frame's logic, batched from the end of start-up on
// and recorded at the head of the frame's simulation.
struct FrameUploads {
    bool batching = false;
    std::vector<PendingUpload> pending;
    GpuWriteContext context;  // over the two above and the engine's GpuContext
};

struct FrameState {
    FrameUploads uploads;
    std::vector<EditRecord> cell_edits;  // the frame's cell edits, moved into the edits buffer once per frame
    std::vector<DebugMark> debug_marks;  // the scripts' marks of this frame, emptied at the HUD drawing
    HudFrame hud;                        // what the HUD shows this frame, emptied at the HUD drawing
    ScreenMessages screen_messages;      // the message lines of the top centre, oldest first
    bool interact_request = false;       // the E key since the last tick; the tick clears it
    bool gold_request = false;           // the G key or KR_GOLDSPAM since the last tick; the tick clears it
    DamageNumbers damage_numbers;        // the floating numbers of damage, filled by the tick, drawn by the HUD
    KeySource key_source;                // the main window's keyboard, from start-up on
    KeyState keys;                       // sampled once per tick, read by the scripts
    PlayerControlState control;
    InventoryTickState inventory;  // the inventory screen, the drag, the flasks
    ItemPromptState prompt;        // the last shown item panel and the new-wand dialog
    ModalPanels modal;  // the panels up after the last HUD steps
    UiHitList ui_hits;  // where a click lands on the interface instead of casting
    DebugToolsState debug_tools;  // debug mode, the test wand, the wand maker and the spell panel
    PlayerCastState cast;
    BrushStroke brush;  // this frame's, into the PC
    ArenaProps arena;
    TestHookState test_hooks;  // what the test hooks of the materials step keep across ticks
    FrameClock clock;
    PC pc;
    SimulationFrame sim;
    RenderFrame render;
    RenderSwitches render_switches;
    bool time_limit_passed = false;
    bool perf_request = false;
    std::chrono::steady_clock::time_point loop_start, last_time, title_time;
};

}  // namespace kr
