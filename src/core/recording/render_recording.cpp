/*
 * Records a frame's render commands and makes the CPU-side choices that feed them. Lights are
 * gathered around the view and packed, and the lit tiles are derived from those same packed bytes,
 * so light numbers agree in both buffers. Uploads come first, then the sky, fog, glow, light and
 * picture passes, then the copies out. RenderFrame carries the last sequence tick and the pending
 * clip from one frame to the next. The push constants are changed between passes, and pass_ is put
 * back before the copies.
 */
#include "core/recording/render_recording.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "core/startup/core_switches.h"
#include "gpu/entity_table.h"
#include "gpu/gpu_context.h"
#include "gpu/lit_tiles.h"
#include "gpu/recording.h"
#include "gpu/swapchain_copy.h"
#include "sky/sky_layout.h"

namespace kr {

namespace {

// Added to the view origin, these give the window's centre.
constexpr int32_t kHalfW = kGridW / 2, kHalfH = kGridH / 2;

// Lavapipe pays for every group it starts: the render's kernels loop over
// their tiles, cells and pixels, so a few hundred groups take a whole picture.
constexpr uint32_t kGroupsEachWay = 16;

// The groups of 8 x 8 invocations each way for `size` cells or pixels.
uint32_t groups_for(uint32_t size) { return std::min((size + 7) / 8, kGroupsEachWay); }

// The span points at v itself. A temporary argument lives until the end of the full expression, so
// it may be passed straight into sink.update but not stored.
template <typename T>
std::span<const uint8_t> bytes_of(const T& v) {
    return {reinterpret_cast<const uint8_t*>(&v), sizeof(T)};
}

bool freed(const RenderInputs& in, uint32_t slot) { return in.slot_freed && in.slot_freed(slot); }

// Pulses with the tick and grows as health falls: at 0 hp the factor is 1 and the sine's peak
// gives (1 + 1) * 1 * 0.5 = 1, while at 0.25 hp and above the result is 0. The negated comparison
// also turns a NaN health into 0.
float low_health_pulse(const RenderInputs& in) {
    if (!in.player || in.paused || in.entity_slots == 0 || freed(in, 0) || !(in.player_hp < 0.25f)) return 0;
    const double t = double(in.tick) / 60.0;
    return float((std::sin(t * 4) + 1) * std::pow(1 - in.player_hp / 0.25, 0.25) * 0.5);
}

void record_sky_constants(CommandSink& sink, GpuContext& g, const RenderInputs& in) {
    struct Head {
        float day_fraction, seconds, one;
        uint32_t flags;
    };
    // Subtracting the floor keeps the part within the day: 3.25 becomes 0.25, and -0.25 becomes
    // 0.75.
    const Head head{float(in.time_of_day - std::floor(in.time_of_day)), float(in.tick) / 60.0f, 1.0f, in.flags};
    const auto at = [](uint32_t word) { return uint64_t(word) * 4; };
    sink.update(g.sky, at(kSkyDayFractionWord), bytes_of(head));
    sink.update(g.sky, at(kSkyFogWord), bytes_of(in.fog_amount));
    sink.update(g.sky, at(kSkyModeWord), bytes_of(uint32_t{1}));
    sink.update(g.sky, at(kSkyWeatherWord), bytes_of(in.weather));
    sink.update(g.sky, at(kSkyLowHealthWord), bytes_of(low_health_pulse(in)));
    if (!in.sky_grid.empty())
        sink.update(g.sky, at(in.sky_grid_word),
                    {reinterpret_cast<const uint8_t*>(in.sky_grid.data()), in.sky_grid.size_bytes()});
}

void record_clip_capture(CommandSink& sink, PassRecorder& rec, GpuContext& g, const PC& pc, const RenderInputs& in,
                         RenderFrame& frame) {
    // With every clip buffer still held, this frame is left out of the clip instead of waiting for
    // one.
    const auto free_buf = std::find(in.clip_in_use.begin(), in.clip_in_use.end(), false);
    if (free_buf == in.clip_in_use.end()) return;
    const uint32_t index = uint32_t(free_buf - in.clip_in_use.begin());
    // Wide pictures are halved before the copy: 1920 x 1080 becomes 960 x 540, a quarter of the
    // bytes.
    const bool half = pc.ow >= 1601 && pc.oh >= 2;
    uint32_t w = uint32_t(pc.ow), h = uint32_t(pc.oh);
    const GpuBuffer* src = &g.work60;
    if (half) {
        w /= 2;
        h /= 2;
        sink.barrier(BarrierKind::pass);
        rec.bind(KernelId::clip_half);
        rec.push(pc);
        sink.dispatch((w + 7) / 8, (h + 7) / 8);
        // The halved picture needs its own barrier before the copy; the full-size one is covered
        // by the barrier record_render has already recorded.
        sink.barrier(BarrierKind::before_readback);
        src = &g.work58;
    }
    sink.copy(*src, 0, g.clipBuf[index], 0, uint64_t(w) * h * 4);

    const std::array<float, 2> pos =
        in.player_pos ? *in.player_pos : std::array<float, 2>{float(in.view_x + kHalfW), float(in.view_y + kHalfH)};
    const float div = half ? 2.0f : 1.0f;
    // Computed in the full-size picture and divided by div below, as the scale is, so both match
    // the captured size.
    const std::array<float, 2> at = player_frame_position(pos[0], pos[1], in.view_x, in.view_y, in.zoom, pc.ow, pc.oh);
    // Overwrites the previous capture, which must have been handed over by now.
    PendingClip& c = frame.clip;
    c.pending = true;
    c.index = index;
    c.width = w;
    c.height = h;
    c.info = ClipFrameInfo{};
    c.info.frame = in.tick;
    c.info.view_x = in.view_x;
    c.info.view_y = in.view_y;
    // Without a player position the info keeps its default player_x and player_y, though the frame
    // position above falls back to the window's centre.
    if (in.player_pos) {
        c.info.player_x = (*in.player_pos)[0];
        c.info.player_y = (*in.player_pos)[1];
    }
    c.info.ms = in.clip_ms;
    c.info.scale = in.zoom / div;
    c.info.player_frame_x = at[0] / div;
    c.info.player_frame_y = at[1] / div;
}

}  // namespace

RenderSwitches initial_render_switches(bool castprobe) {
    RenderSwitches s;
    const CoreSwitches& sw = core_switches();
    s.fog_display_off = castprobe || sw.no_fog;
    s.glow_off = sw.no_glow;
    s.lighting = !sw.no_light;
    s.sky_debug = sw.sky_debug;
    return s;
}

void toggle_render_switch(RenderSwitches& s, RenderToggle which, std::FILE* out) {
    // Each format takes the on/off word and then the newline as a character.
    const auto say = [out](const char* format, bool on) { std::fprintf(out, format, on ? "on" : "off", '\n'); };
    switch (which) {
    case RenderToggle::fog_of_war:
        s.fog_display_off = !s.fog_display_off;
        say("fog of war %s%c", !s.fog_display_off);
        break;
    case RenderToggle::glow:
        s.glow_off = !s.glow_off;
        say("glow %s%c", !s.glow_off);
        break;
    case RenderToggle::lighting:
        s.lighting = !s.lighting;
        say("lighting %s%c", s.lighting);
        break;
    case RenderToggle::sky_debug: s.sky_debug = !s.sky_debug; break;
    }
}

// Lighting is a positive bit, while fog and glow set their bits when switched off. The default
// switches give 1 + 4 = 5: lighting on, fog display off.
uint32_t render_flags(const RenderSwitches& s, bool free_camera, std::optional<bool> player_removes_fog) {
    uint32_t flags = 0;
    if (s.lighting) flags |= 1;
    if (s.sky_debug) flags |= kRenderFlagSkyDebug;
    if (s.fog_display_off || free_camera || player_removes_fog.value_or(false)) flags |= 4;
    if (s.glow_off) flags |= 8;
    return flags;
}

std::vector<uint8_t> collect_lights(std::span<const LightSource> lights, uint32_t entity_slots,
                                    const std::function<bool(uint32_t)>& slot_freed, int32_t view_x, int32_t view_y) {
    const float cx = float(view_x + kHalfW), cy = float(view_y + kHalfH);
    std::vector<const LightSource*> near;
    for (const LightSource& l : lights) {
        const bool entity_light = l.slot != kLightWithoutSlot;
        // Slots are range-checked before the callback sees them.
        if (entity_light && (l.slot >= entity_slots || l.slot >= kEntitySlots || (slot_freed && slot_freed(l.slot))))
            continue;
        // A box test, so a light near a corner may pass without reaching the window. With a half
        // width of 512, a light of radius 10 passes up to 522 cells from the centre column.
        if (std::fabs(l.x - cx) <= float(kHalfW) + l.radius && std::fabs(l.y - cy) <= float(kHalfH) + l.radius)
            near.push_back(&l);
    }
    if (near.size() > kMaxLights) {
        const auto dist = [&](const LightSource* l) { return (l->x - cx) * (l->x - cx) + (l->y - cy) * (l->y - cy); };
        // The stable sort keeps input order among equally distant lights, so the cut at kMaxLights
        // is repeatable.
        std::stable_sort(near.begin(), near.end(),
                         [&](const LightSource* a, const LightSource* b) { return dist(a) < dist(b); });
        near.resize(kMaxLights);
    }
    // Two lights take 4 + 2 * 8 = 20 words, or 80 bytes.
    std::vector<uint32_t> words(4 + near.size() * 8, 0);
    words[0] = uint32_t(near.size());
    for (std::size_t i = 0; i < near.size(); ++i) {
        const LightSource& l = *near[i];
        const float rec[8] = {l.x, l.y, l.radius, 1.0f, l.r, l.g, l.b, 0.0f};
        std::memcpy(&words[4 + i * 8], rec, sizeof rec);
    }
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

std::vector<uint32_t> lit_tile_words(std::span<const uint8_t> lights, int32_t view_x, int32_t view_y) {
    uint32_t count = 0;
    if (lights.size() >= 16) std::memcpy(&count, lights.data(), 4);
    // The count word is bounded by the records actually present, so the reads below stay inside
    // the span: 80 bytes hold (80 - 16) / 32 = 2 lights. The kMaxLights bound keeps k / 32 within
    // the four mask words.
    count = std::min({count, kMaxLights, uint32_t(lights.size() >= 16 ? (lights.size() - 16) / 32 : 0)});
    // The tiles from the one before a light's square to the one after it,
    // clamped to the window before they are made whole numbers.
    const auto tile_range = [](double centre, double radius, int32_t view, uint32_t tiles) {
        // With tiles of 8 cells, a light 20 cells into the window with radius 5 covers floor(15 /
        // 8) - 1 = 0 to floor(25 / 8) + 1 = 4.
        const double lo = std::floor((centre - radius - view) / kLitTileSize) - 1;
        const double hi = std::floor((centre + radius - view) / kLitTileSize) + 1;
        // The clamps let lo reach one past the last tile and hi reach -1, so a light far outside
        // gives an empty range instead of marking an edge tile.
        return std::array<int32_t, 2>{int32_t(std::clamp(lo, 0.0, double(tiles))),
                                      int32_t(std::clamp(hi, -1.0, double(tiles) - 1))};
    };
    std::vector<std::array<uint32_t, 4>> reach(kLitTileCount);  // the lights that may reach each tile
    for (uint32_t k = 0; k < count; ++k) {
        float rec[3];
        std::memcpy(rec, lights.data() + 16 + std::size_t(k) * 32, sizeof rec);
        // A NaN radius fails the test as well. A skipped light leaves the numbers of the others
        // unchanged, because bits follow the index in the lights buffer: light 37 is bit 5 of word
        // 1.
        if (!std::isfinite(rec[0]) || !std::isfinite(rec[1]) || !(rec[2] > 0)) continue;
        const auto xs = tile_range(rec[0], rec[2], view_x, kLitTilesAcross);
        const auto ys = tile_range(rec[1], rec[2], view_y, kLitTileCount / kLitTilesAcross);
        for (int32_t ty = ys[0]; ty <= ys[1]; ++ty)
            for (int32_t tx = xs[0]; tx <= xs[1]; ++tx)
                reach[std::size_t(ty) * kLitTilesAcross + std::size_t(tx)][k / 32] |= 1u << (k % 32);
    }
    // The fixed head starts at zero; each lit tile then appends five words, its number and four
    // light masks, in ascending tile order. Word 0 counts the entries.
    std::vector<uint32_t> words(kLitTileListWord, 0);
    for (uint32_t t = 0; t < kLitTileCount; ++t) {
        if (reach[t] == std::array<uint32_t, 4>{}) continue;
        words[kLitTileMaskWord + t / 32] |= 1u << (t % 32);
        words.push_back(t);
        words.insert(words.end(), reach[t].begin(), reach[t].end());
        ++words[0];
    }
    return words;
}

std::optional<ShotSequence> shot_sequence_from_text(const char* v) {
    ShotSequence s;
    // All three numbers must parse; text after the third is ignored.
    if (!v || std::sscanf(v, "%d:%d:%d", &s.start, &s.step, &s.count) != 3) return std::nullopt;
    return s;
}

PictureChoice choose_picture(const std::optional<ShotSequence>& seq, std::string_view shot, std::optional<int> frames,
                             bool run_time_over, int32_t tick, int32_t last_sequence_tick) {
    PictureChoice c;
    // Several frames can be rendered during one tick; comparing with the last sequence tick avoids
    // a second picture of it.
    if (seq && !shot.empty() && tick != last_sequence_tick && tick >= seq->start) {
        // At least 1, so the remainder below never divides by zero.
        const int step = std::max(1, seq->step);
        const int64_t since = int64_t(tick) - seq->start;
        // Start 100, step 30 and count 3 pick ticks 100, 130 and 160; at 190 the quotient is 3 and
        // the sequence is over.
        c.sequence_shot = since % step == 0 && since / step < seq->count;
    }
    // A matching frame count is enough alone, but the time limit asks for a picture only if a shot
    // was named.
    c.last_frame = (frames && *frames == tick) || (run_time_over && !shot.empty());
    return c;
}

void record_render(CommandSink& sink, GpuContext& g, PC& pc, const RenderInputs& in, RenderFrame& frame) {
    sink.barrier(BarrierKind::render_start);
    sink.pass_stamp(PassStamp::render);

    const std::vector<uint8_t> lights = collect_lights(in.lights, in.entity_slots, in.slot_freed, pc.view_x, pc.view_y);
    sink.barrier(BarrierKind::before_transfer);
    sink.update(g.lights, 0, lights);
    const std::vector<uint32_t> lit = lit_tile_words(lights, pc.view_x, pc.view_y);
    // An inline update carries at most 65,536 bytes.
    const std::span<const uint8_t> lit_bytes{reinterpret_cast<const uint8_t*>(lit.data()), lit.size() * 4};
    // 70,000 bytes go out as 65,536 and then 4,464.
    for (std::size_t at = 0; at < lit_bytes.size(); at += 65536)
        sink.update(g.work59, at, lit_bytes.subspan(at, std::min<std::size_t>(65536, lit_bytes.size() - at)));
    record_sky_constants(sink, g, in);
    sink.barrier(BarrierKind::after_transfer);

    // Every kernel binds its own set of the render role, whose ctrl is ctrlR.
    PassRecorder rec(sink);
    // Kept because the passes below overwrite pass_, which the caller gets back unchanged.
    const int32_t base_pass = pc.pass_;
    rec.pass(KernelId::sky_cols, pc, {16});
    if (in.tick_due && in.player) rec.pass(KernelId::fog, pc, {17});
    rec.phases(KernelId::glow, pc, kGlowPasses, {kGroupsEachWay, kGroupsEachWay});
    // The sky layer (render pass 2), over the cells the world pass draws.
    const uint32_t w1 = uint32_t(std::ceil(float(pc.ow) / in.zoom)) + 4;
    // Cells that cover the picture at this zoom, with 4 to spare: 720 pixels at zoom 2 give 364
    // cells, which groups_for caps at 16 groups.
    const uint32_t h1 = uint32_t(std::ceil(float(pc.oh) / in.zoom)) + 4;
    pc.pass_ = 2;
    rec.pass(KernelId::render, pc, {groups_for(w1), groups_for(h1)});
    pc.pass_ = 0;
    sink.pass_stamp(PassStamp::render_world);
    // One group for each lit tile, but at least one when nothing is lit and at most 256.
    rec.pass(KernelId::light_cells, pc, {std::clamp(lit[0], 1u, kGroupsEachWay * kGroupsEachWay)});

    rec.bind(KernelId::render);
    pc.pass_ = (in.flags & kRenderFlagSkyDebug) != 0 ? 3 : 1;  // the world, with the sky debug view in pass 3
    rec.dispatch(pc, {groups_for(w1), groups_for(h1)});
    sink.pass_stamp(PassStamp::window_pixels);
    pc.pass_ = 0;
    // The render kernel is still bound, so only the changed pass number has to be pushed.
    rec.push(pc);
    sink.dispatch(groups_for(uint32_t(pc.ow)), groups_for(uint32_t(pc.oh)));
    sink.pass_stamp(PassStamp::render_copy);
    sink.barrier(BarrierKind::before_readback);
    // Restored before the clip capture, which pushes pc again.
    pc.pass_ = base_pass;

    if (in.swapchain_image != VK_NULL_HANDLE)
        record_picture_copy(sink, g.outPix, in.swapchain_image, {uint32_t(pc.ow), uint32_t(pc.oh)});

    // Must run before last_sequence_tick is updated, or a sequence picture would rule itself out.
    frame.picture =
        choose_picture(in.shot_sequence, in.shot, in.frames, in.run_time_over, in.tick, frame.last_sequence_tick);
    if (frame.picture.sequence_shot) frame.last_sequence_tick = in.tick;
    if (frame.picture.any()) sink.copy(g.outPix, 0, g.readback, 0, uint64_t(pc.ow) * uint64_t(pc.oh) * 4);

    if (in.clip_log && in.clip_recorder && in.tick % 120 == 0)
        std::printf("frame %d: clip ring %zu frames, %.0f MB%c", in.tick, in.clip_ring_frames,
                    double(in.clip_ring_bytes) / (1024.0 * 1024.0), '\n');

    // Captures at most one clip frame per rendered frame, and none while paused, without a due
    // tick or when a screenshot is copied.
    if (in.clip_recorder && !frame.picture.any() && in.tick_due && !in.paused)
        record_clip_capture(sink, rec, g, pc, in, frame);

    sink.pass_stamp(PassStamp::render_end);
    sink.frame_stamp(1);
}

}  // namespace kr
