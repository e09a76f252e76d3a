/*
 * Runs the clip editor's part of a frame on the capture state and the window's input. Clip saves
 * are served first, then the automated export, the toggle request and the automated close, and
 * last the editor gets the queued input if it is still open. Each of these steps can change
 * whether it is open, so that is asked anew rather than remembered. Input queued while it is
 * closed is dropped, and the result tells the caller whether it is open at the end.
 */
#include "core/loop/clip_editor_stage.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "behaviours/behaviour_switches.h"
#include "capture/capture_switches.h"
#include "capture/held_wand_snapshot.h"
#include "core/diagnostics/source_revision.h"
#include "core/diagnostics/state_hash.h"
#include "core/loop/engine_state.h"
#include "core/loop/window_input.h"
#include "core/recording/last_read_backs.h"
#include "core/stages/frame_reads.h"
#include "platform/open_folder.h"
#include "platform/virtual_keys.h"
#include "ui/screen_messages.h"

namespace kr {

namespace {

constexpr int kStateLineEvery = 30;
constexpr int kResumedFrames = 120;

// Opens the editor on the ring as F11 does; the screen message says why not.
void open_editor(Engine& e, WindowInput& in) {
    CaptureState& c = e.capture;
    if (!c.recorder) {
        post_screen_message(e.frame.screen_messages, "clip editor: the recorder is off");
        return;
    }
    auto frames = c.recorder->snapshot();
    // An empty recording leaves the editor closed, so callers must check is_open afterwards.
    if (frames.empty()) {
        post_screen_message(e.frame.screen_messages, "clip editor: nothing recorded yet");
        return;
    }
    c.editor->open(std::move(frames));
    const HeldWandRun run{source_revision(), int64_t(e.options.world_seed), e.options.castprobe};
    c.editor->set_meta(snapshot_held_wands(run, e.entities.world.get(), e.player.inventory.get(),
                                           e.player.selected_wand_slot, e.entities.lua.get()));
    // Buttons held and a kick asked for before the opening would otherwise still be set for the
    // game.
    in.left_held = in.right_held = false;
    in.kick_request = false;
}

void print_state_line(Engine& e, const char* label) {
    StateHashSources s =
        state_hash_sources(e.frame.clock.tick, e.view, last_read_backs(e.mapped, e.frame.sim, e.entities.slots));
    // The hash sources are gathered without the sky, so its time of day is filled in here before
    // the line is printed.
    s.time_of_day = e.sky.weather.time_of_day;
    state_hash_line(label, s);
}

// KR_GIFEDIT: once, at the first frame from its trigger on, the editor opens
// and exports the range; KR_GIFCOMPARE exports it again with one palette.
void start_automated_export(Engine& e, WindowInput& in, const GifEditSwitch& g) {
    CaptureState& c = e.capture;
    const CaptureSwitches& sw = capture_switches();
    // Set before the opening, so an attempt that fails on an empty recording is not repeated on
    // the next frame.
    c.gif_edit.started = true;
    open_editor(e, in);
    std::printf("clip editor: %zu frames recorded, %.1f MB compressed%c", c.recorder->frame_count(),
                double(c.recorder->stored_bytes()) / 1048576.0, '\n');
    std::fflush(stdout);
    ClipEditor& editor = *c.editor;
    if (!editor.is_open()) return;
    editor.set_range(g.start, g.end);
    editor.set_size_preset(g.preset);
    editor.set_output_scale(g.scale);
    editor.set_frame_step(g.step);
    if (sw.gif_dither) editor.set_palette_mode(false, *sw.gif_dither);
    editor.export_gif("clips");
    if (sw.gif_compare) {
        // The first export must end before the palette mode changes and the second starts. The
        // second is joined as well before the mode is set back.
        editor.join_gif_writer();
        editor.set_palette_mode(true, 0);
        editor.export_gif("clips");
        editor.join_gif_writer();
        editor.set_palette_mode(false, 4);
    }
    // Marks the editor as opened by the automation; automated_close counts frames only while this
    // is set.
    c.gif_edit.open = true;
    // An automated run counts ticks, and none runs while the editor is open:
    // without KR_GIFEDIT_CLOSE it would never reach its last frame.
    if (e.options.automated() && !sw.gif_edit_close) {
        editor.join_gif_writer();
        editor.close();
        c.gif_edit.open = false;
    }
}

// KR_GIFEDIT_CLOSE: the state lines while the automated editor is open, its
// closing after that many frames, and the lines of the frames after.
void automated_close(Engine& e) {
    CaptureState& c = e.capture;
    const std::optional<int> close_after = capture_switches().gif_edit_close;
    if (!close_after) return;
    if (c.gif_edit.open && c.editor->is_open()) {
        ++c.gif_edit.open_frames;
        if (c.gif_edit.open_frames % kStateLineEvery == 0) print_state_line(e, "editor open");
        // With a limit of 90, state lines come at 30, 60 and 90 open frames, and the editor closes
        // in that same call. The writer is joined first so the export is complete.
        if (c.gif_edit.open_frames >= *close_after) {
            c.editor->join_gif_writer();
            c.editor->close();
            c.gif_edit.open = false;
            c.gif_edit.resumed_frames = 0;
            print_state_line(e, "editor closed");
        }
        return;
    }
    c.gif_edit.open = false;
    // The count starts at 0 when the automation closes the editor and stops at 120, giving lines
    // at 30, 60, 90 and 120. A negative count prints nothing.
    if (c.gif_edit.resumed_frames >= 0 && c.gif_edit.resumed_frames < kResumedFrames) {
        ++c.gif_edit.resumed_frames;
        if (c.gif_edit.resumed_frames % kStateLineEvery == 0) print_state_line(e, "resumed");
    }
}

// The mouse for the editor: KR_MOUSE, else the last move, else -1, -1.
void editor_mouse(const WindowInput& in, ClipEditorInput& input) {
    // Parsed once, on the first call. Text that does not hold two numbers counts as no fixed
    // position.
    static const std::optional<std::pair<int, int>> fixed = []() -> std::optional<std::pair<int, int>> {
        const std::optional<std::string>& text = behaviour_switches().mouse;
        int x = 0, y = 0;
        if (text && std::sscanf(text->c_str(), "%d:%d", &x, &y) == 2) return std::pair{x, y};
        return std::nullopt;
    }();
    if (fixed) {
        input.mouse_x = fixed->first;
        input.mouse_y = fixed->second;
    } else if (in.mouse_moved) {
        input.mouse_x = in.mouse_x;
        input.mouse_y = in.mouse_y;
    }
}

void clear_editor_queues(WindowInput& in) {
    in.editor_keys.clear();
    in.editor_left_clicks = in.editor_right_clicks = in.editor_wheel = 0;
}

// The frame's input to the open editor and what it asks back.
void serve_open_editor(ClipEditor& editor, WindowInput& in) {
    ClipEditorInput input;
    editor_mouse(in, input);
    input.left_clicks = in.editor_left_clicks;
    input.right_clicks = in.editor_right_clicks;
    input.keys.assign(in.editor_keys.begin(), in.editor_keys.end());
    // Each wheel notch becomes one arrow key after the typed keys: -3 adds three Left presses.
    for (int k = 0; k < std::abs(in.editor_wheel); ++k) input.keys.push_back(in.editor_wheel < 0 ? vk::Left : vk::Right);
    // Emptied once copied, so no click or key reaches the editor twice.
    clear_editor_queues(in);
    const int asked = editor.update(input);
    if (asked == kClipEditorOpenFolder) {
        std::error_code ec;
        // The error code overload reports a failure without throwing, so a folder that cannot be
        // made does not end the frame.
        std::filesystem::create_directories("clips", ec);
        // Without a desktop there is nothing to show the folder: the request is dropped.
        (void)open_folder(std::filesystem::absolute("clips", ec));
    }
    if (asked == kClipEditorClose) editor.close();
}

}  // namespace

bool clip_editor_stage(Engine& e, WindowInput& in) {
    CaptureState& c = e.capture;
    FrameState& f = e.frame;
    const CaptureSwitches& sw = capture_switches();
    if (auto message = serve_clip_save(c, in.clip_save_request, f.clock.tick, sw.clip_test))
        post_screen_message(f.screen_messages, std::move(*message));
    in.clip_save_request = false;
    // Compares with >= so that a trigger tick passed without a call still starts the export. The
    // recorder must exist because the export reads its frame count without checking.
    if (sw.gif_edit && !c.gif_edit.started && f.clock.tick >= sw.gif_edit->frame && c.recorder)
        start_automated_export(e, in, *sw.gif_edit);
    if (in.clip_editor_toggle_request) {
        if (c.editor->is_open())
            c.editor->close();
        else
            open_editor(e, in);
        // Clicks and keys queued before the toggle belong to the earlier state and must not act on
        // a newly opened editor.
        clear_editor_queues(in);
    }
    in.clip_editor_toggle_request = false;
    // Comes before the input is served, so an editor closed here gets no more input in this frame.
    automated_close(e);
    if (c.editor->is_open())
        serve_open_editor(*c.editor, in);
    else
        clear_editor_queues(in);
    // Set after the last step that can close the editor, so the window procedure sees the final
    // state.
    window_proc_context().clip_editor_open = c.editor->is_open();
    return c.editor->is_open();
}

}  // namespace kr
