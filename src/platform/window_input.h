#pragma once
// The input state that the window procedure writes and the frame loop reads
// and clears. Presses reach the loop as one-shot requests, held states and
// counters that only grow.
#include <string>
#include <vector>

namespace kr {

struct WindowInput {
    bool quit = false;
    int client_width = 0, client_height = 0;
    int mouse_x = 0, mouse_y = 0;
    bool mouse_moved = false;
    bool left_held = false;
    int left_presses = 0, left_releases = 0;
    bool right_held = false;
    int brush_size = 6;
    int wheel_steps = 0;
    bool number_key_request = false;
    int number_key_slot = 0;
    int speed_request = 0;
    int horizontal = 0, vertical = 0;
    int free_camera_speed_request = 0;

    // One-shot requests, each consumed by the feature that owns it.
    bool spells_panel_request = false;
    bool test_wand_request = false;
    bool wand_maker_request = false;
    bool kick_request = false;
    bool pause_request = false;
    bool interact_request = false;
    bool physics_debug_request = false;
    bool help_request = false;
    bool brush_mode_request = false;
    bool inventory_request = false;
    bool free_camera_request = false;
    bool debug_mode_request = false;
    bool q_request = false;
    bool clip_save_request = false;
    bool lighting_toggle_request = false;
    bool sky_debug_toggle_request = false;
    bool fog_toggle_request = false;
    bool glow_toggle_request = false;
    bool teleport_request = false;
    bool gold_request = false;
    bool collider_request = false;
    bool physics_dump_request = false;
    bool clip_editor_toggle_request = false;
    bool panel_close_request = false;
    bool perf_report_request = false;

    std::string text_field_characters;
    int text_field_backspaces = 0;
    std::vector<int> editor_keys;
    int editor_left_clicks = 0, editor_right_clicks = 0, editor_wheel = 0;
};

}  // namespace kr
