#pragma once
// The render command buffer of one frame: sky, fog and glow, lights, the
// world and window pixels, the copy into the swapchain image, the
// screenshot read-back and the clip capture.
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include <vulkan/vulkan.h>

#include "capture/clip_frame.h"
#include "gpu/command_sink.h"
#include "gpu/light_source.h"
#include "gpu/push_constants.h"

namespace kr {

struct GpuContext;

inline constexpr uint32_t kMaxLights = 128;
inline constexpr uint32_t kClipBuffers = 3;

// The four render switches, toggled by keys of the main window.
struct RenderSwitches {
    bool fog_display_off = true;  // F6
    bool glow_off = false;        // F7
    bool lighting = true;         // F4
    bool sky_debug = false;       // F5
};

// Start values: castprobe switches the fog-of-war display off; without it
// only KR_NOFOG does. KR_NOGLOW, KR_NOLIGHT and KR_SKYDBG set the others
// (read from the core switches).
RenderSwitches initial_render_switches(bool castprobe);

enum class RenderToggle { fog_of_war, glow, lighting, sky_debug };

// Flips one switch and prints its message ("fog of war on", "glow off",
// "lighting off", ...) to out; sky debug prints nothing.
void toggle_render_switch(RenderSwitches& s, RenderToggle which, std::FILE* out = stdout);

// Bit 1 of the render flags: the sky debug view (kFlagSkyDebug of kernels/include/render_view.glsl).
inline constexpr uint32_t kRenderFlagSkyDebug = 2;

// The render flags word of sky bytes 12 to 15. player_removes_fog is empty
// without an entity world or a player, else whether the player carries the
// "REMOVE_FOG_OF_WAR" game effect.
uint32_t render_flags(const RenderSwitches& s, bool free_camera, std::optional<bool> player_removes_fog);

// The lights that reach the window around (view_x + 512, view_y + 288), the
// nearest 128 when more qualify, as the bytes of the lights buffer: the
// count word, three zero words, eight floats per light.
std::vector<uint8_t> collect_lights(std::span<const LightSource> lights, uint32_t entity_slots,
                                    const std::function<bool(uint32_t)>& slot_freed, int32_t view_x, int32_t view_y);

// The words of work59 for the lights buffer `lights` (collect_lights) at the
// view (gpu/lit_tiles.h): every tile of 8 x 8 window cells that a light of
// positive radius may reach, a tile to spare around the light's square, with
// the lights that may reach it.
std::vector<uint32_t> lit_tile_words(std::span<const uint8_t> lights, int32_t view_x, int32_t view_y);

// KR_SHOTSEQ "start:step:count"; empty when unset (null) or not three integers.
struct ShotSequence {
    int start = 0, step = 1, count = 0;
};
std::optional<ShotSequence> shot_sequence_from_text(const char* text);

// Whether this frame's picture is copied into readback.
struct PictureChoice {
    bool sequence_shot = false;  // a picture of the KR_SHOTSEQ sequence
    bool last_frame = false;     // the last frame of the run
    bool any() const { return sequence_shot || last_frame; }
};

// shot is RunOptions::shot, frames the automated frame count,
// last_sequence_tick the tick of the most recent sequence picture.
PictureChoice choose_picture(const std::optional<ShotSequence>& seq, std::string_view shot, std::optional<int> frames,
                             bool run_time_over, int32_t tick, int32_t last_sequence_tick);

struct RenderInputs {
    bool tick_due = false;  // the fixed step has a tick due this frame
    int32_t tick = 0;
    bool paused = false;  // a tick ran: due and not paused
    bool player = false;  // a player exists
    uint32_t entity_slots = 0;
    float player_hp = 1;                            // first float of slot 0's hp vector
    std::function<bool(uint32_t)> slot_freed = {};  // whether an Ent record is freed; empty: none is
    std::span<const LightSource> lights;
    float zoom = 2;  // pixels per cell
    // Time of day, weather and sky exposure, computed by the engine core.
    double time_of_day = 0;
    std::array<float, 12> weather{};
    float fog_amount = 0;
    std::span<const uint32_t> sky_grid;  // the 200 words of the exposure grid
    uint32_t sky_grid_word = 0;          // its word index in sky (sky word 60)
    uint32_t flags = 0;                  // render_flags() of this frame
    // The acquired swapchain image; VK_NULL_HANDLE records no copy (runs
    // without a swapchain).
    VkImage swapchain_image = VK_NULL_HANDLE;
    // Screenshots: RunOptions::shot, the automated frame count and whether
    // the run-time limit ended the run.
    std::string_view shot;
    std::optional<int> frames;
    bool run_time_over = false;
    std::optional<ShotSequence> shot_sequence;  // KR_SHOTSEQ, parsed once at the loop's start
    bool clip_log = false;                      // KR_CLIP_LOG
    // Clip capture: whether a clip recorder exists and which clipBuf it still holds.
    bool clip_recorder = false;
    std::array<bool, kClipBuffers> clip_in_use{};
    std::size_t clip_ring_frames = 0;
    uint64_t clip_ring_bytes = 0;
    std::optional<std::array<float, 2>> player_pos;  // ctrl words 12 and 13
    double clip_ms = 0;                              // the run clock's milliseconds, for the clip frame
    int32_t view_x = 0, view_y = 0;
};

// The clip frame captured by this render, handed over after the next fenceR wait.
struct PendingClip {
    bool pending = false;
    uint32_t index = 0;  // clipBuf index
    uint32_t width = 0, height = 0;
    ClipFrameInfo info;  // scale and player position already halved with a halved capture
};

// The render's own state across frames.
struct RenderFrame {
    int32_t last_sequence_tick = -1;  // tick of the last sequence picture
    PictureChoice picture;            // this frame's choice; outPix went to readback when any()
    PendingClip clip;
};

// Records the render of the frame into the sink (already begun).
void record_render(CommandSink& sink, GpuContext& g, PC& pc, const RenderInputs& in, RenderFrame& frame);

}  // namespace kr
