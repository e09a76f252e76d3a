/*
 * Answers the scripts' questions about camera, mouse, screen and text, and takes their camera
 * moves and shakes. World positions are in cells, found from the view's crop, scale and origin,
 * while GUI positions are window pixels divided by the UI scale. The hooks read the view, the
 * input and the font at each call through references, so these must outlive them.
 */
#include "core/glue/camera_hooks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/loop/view_state.h"
#include "core/loop/window_input.h"
#include "entities/entity_host_hooks.h"
#include "entities/runtime_callbacks.h"
#include "gpu/fx_control.h"
#include "gpu/gpu_write.h"
#include "gpu/recording.h"
#include "gpu/window_cell.h"
#include "ui/bitmap_font.h"
#include "ui/ui_scale.h"

namespace kr {

namespace {

// Without the HUD font: 6 by 8 pixels a byte.
constexpr double kPlainGlyphWidth = 6, kPlainGlyphHeight = 8;

}  // namespace

void attach_camera_hooks(ViewState& view, const WindowInput& input, const ShakeTarget& shake,
                         const BitmapFont& white_font, EntityHostHooks& hooks, RuntimeCallbacks& callbacks) {
    CameraState& camera = view.camera;
    hooks.set_camera_pos = [&camera](double x, double y) {
        camera.target_x = x;
        camera.target_y = y;
    };
    // Taking the camera over keeps it where it is until a position is set.
    hooks.set_camera_free = [&camera](bool free) {
        camera.scripted = free;
        // Giving the camera back leaves the last target as it was.
        if (!free) return;
        camera.target_x = camera.cam_x;
        camera.target_y = camera.cam_y;
    };
    hooks.mouse_world_pos = [&view, &input](double& x, double& y) {
        x = window_to_cell(view.crop_x, view.scale, input.mouse_x) + view.view_x;
        y = window_to_cell(view.crop_y, view.scale, input.mouse_y) + view.view_y;
    };
    hooks.mouse_screen_pos = [&input](double& x, double& y) {
        // The scale follows from the client width alone and serves both axes: at a scale of 2,
        // pixel 300 becomes 150 units.
        const double scale = ui_scale(input.client_width);
        x = input.mouse_x / scale;
        y = input.mouse_y / scale;
    };
    hooks.screen_dimensions = [&input](double& w, double& h) {
        const double scale = ui_scale(input.client_width);
        w = input.client_width / scale;
        h = input.client_height / scale;
    };
    hooks.text_dimensions = [&white_font](const std::string& text, double scale, double& w, double& h) {
        if (!white_font.usable()) {
            // Three bytes at scale 2 measure 36 by 16.
            w = double(text.size()) * kPlainGlyphWidth * scale;
            h = kPlainGlyphHeight * scale;
            return;
        }
        double advance = 0;
        // The text is measured byte by byte, and unsigned bytes keep values from 128 up from
        // becoming negative indices. A missing glyph counts as a word space, and the character
        // space follows the last glyph too: widths 5 and 4 with a space of 1 make 11.
        for (unsigned char b : text) {
            const FontGlyph& g = white_font.glyphs[b];
            advance += double(g.present ? g.width : white_font.word_space) + white_font.char_space;
        }
        w = advance * scale;
        h = double(white_font.line_height) * scale;
    };
    callbacks.camera_bounds = [&view](double& x, double& y, double& w, double& h) {
        x = view.view_x;
        y = view.view_y;
        w = kGridW;
        h = kGridH;
    };
    callbacks.screenshake = [shake](double strength) {
        const double scaled = std::max(0.0, strength * kFxControlShakeScale);
        // The limit is tested before the cast because converting a double beyond the int32 range
        // is undefined; negative strengths have already become 0.
        const int32_t word = scaled < 2147483647.0 ? int32_t(scaled) : INT32_MAX;
        // The write replaces the shake word, so a second call does not add to the first.
        gpu_write(shake.upload, shake.fx_control, kFxControlShakeWord * 4, &word, sizeof word);
    };
}

}  // namespace kr
