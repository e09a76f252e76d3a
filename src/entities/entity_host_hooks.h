/*
 * Gathers the services in one struct of std::function members, so that calling code needs only
 * these signatures and not the implementations. Every member starts empty, and calling an empty
 * std::function throws std::bad_function_call, so a caller has to test the member first. Entities,
 * components, bodies and materials all pass as plain ints, which the compiler cannot tell apart,
 * so the order of the arguments carries the meaning.
 */
#pragma once
// Host services that the engine API functions reach through the entity world:
// cells, camera, input, particles, music, inventories, statuses, rigid bodies,
// joints and GUI sizes. The engine core fills the members at start-up; an API
// function whose member is empty does nothing and returns its own default.
#include <functional>
#include <string>
#include <vector>

#include "entities/cell_readback.h"

namespace kr {

struct EntityHostHooks {
    std::function<int(int x, int y)> cell_material_at = {};
    // Last frame's cell read-back itself, for the probes that walk many cells.
    std::function<CellReadback()> cell_readback = {};
    std::function<void(int x, int y, int material)> set_cell = {};
    std::function<bool(int x0, int y0, int x1, int y1)> window_contains = {};
    std::function<void(int from, int to)> convert_material_everywhere = {};
    std::function<std::vector<int>()> materials_in_window = {};
    std::function<double(double x, double y)> sky_visibility_at = {};
    std::function<int(double x, double y)> fog_of_war_at = {};
    // The value is a byte, so an int argument of 256 would arrive as 0. fog_of_war_at returns an
    // int and can therefore also give numbers outside 0 to 255.
    std::function<bool(double x, double y, unsigned char value)> set_fog_of_war = {};
    std::function<void(int x, int y_min, int y_max, double radius, double edge)> cut_through_world_vertical = {};
    // The three trailing flags have no names here. Implementation and callers must agree on their
    // order, since swapped flags still compile.
    std::function<void(const std::string& material, double x, double y, int count, double vx, double vy, bool, bool,
                       bool)>
        create_particle = {};
    // Parts from create_particle at the colour: then come two doubles, three bools and two
    // doubles. Bools and doubles convert into each other silently, so a misplaced argument gives
    // no error.
    std::function<void(const std::string& material, double x, double y, int count, double vx, double vy,
                       unsigned colour, double, double, bool, bool, bool, double, double)>
        create_cosmetic_particle = {};
    std::function<void(const std::string& file, double x, double y, bool centered, double offset_x, double offset_y,
                       int frames, bool emissive)>
        create_sprite_for_frames = {};
    std::function<void(int count, double width, const std::string& material, double, double, double, bool, bool)>
        emit_rain_particles = {};
    std::function<void(const std::string& file, double x, double y, double z, bool)> load_background_sprite = {};
    std::function<bool(const std::string& file, double x, double y)> remove_background_sprite = {};
    std::function<void(double x0, double y0, double x1, double y1)> remove_background_sprites_in_box = {};
    std::function<int(double x, double y, const std::string& image, int)> loose_chunk = {};
    std::function<void(int entity, const std::string& material, bool, bool, bool, double, double)>
        convert_entity_to_material = {};
    std::function<void(double x, double y)> set_camera_pos = {};
    std::function<void(bool free)> set_camera_free = {};
    // The position comes back through the references with no sign of success, so a caller should
    // give both variables a value first. mouse_screen_pos has the same type, and mixing up the two
    // compiles.
    std::function<void(double& x, double& y)> mouse_world_pos = {};
    std::function<void(double& x, double& y)> mouse_screen_pos = {};
    std::function<bool(int key, int mode)> key_state = {};
    std::function<bool(int button, int mode)> mouse_button_state = {};
    std::function<void(double x, double y, const std::string& text, double r, double g, double b)> debug_mark = {};
    std::function<void(const std::string& event, bool, double x, double y)> play_music_event = {};
    std::function<void(const std::string& cue)> trigger_music_cue = {};
    std::function<void(double seconds)> fade_out_music = {};
    // The list is returned by value, so a caller can walk it while kill_inventory_item changes the
    // inventory itself.
    std::function<std::vector<int>(int entity)> inventory_items = {};
    std::function<void(int holder, int item)> kill_inventory_item = {};
    std::function<void(int picker, int item, bool)> pick_up_item = {};
    std::function<void(int entity, int mode)> drop_inventory_items = {};
    std::function<bool()> is_inventory_open = {};
    std::function<void(int entity, int material, double amount)> ingest_material = {};
    std::function<void(int entity, const std::string& status)> remove_ingestion_status = {};
    std::function<void(int entity, const std::string& status, int cooldown)> remove_stain_status = {};
    std::function<void(int entity, int material, double amount)> add_random_stains = {};
    std::function<std::vector<int>(int entity)> body_ids_of_entity = {};
    std::function<std::vector<int>(double x0, double y0, double x1, double y1, bool)> body_ids_in_box = {};
    // The pointer carries no length: implementation and callers must agree on how many doubles are
    // written, and the caller's array must have room for them. The same goes for body_aabb.
    std::function<bool(int body, double* out)> body_transform = {};
    // Unlike body_transform, this one passes a length: count tells how many doubles may be read
    // from values.
    std::function<void(int body, const double* values, int count)> set_body_transform = {};
    std::function<void(int body, double fx, double fy, double px, double py, bool at_point, bool impulse)>
        body_apply_force = {};
    std::function<void(int body, double torque)> body_apply_torque = {};
    std::function<bool(int body, double& linear, double& angular)> body_damping = {};
    // A plain double cannot say that it is absent, so has_angular tells whether angular was given.
    std::function<void(int body, double linear, double angular, bool has_angular)> set_body_damping = {};
    std::function<bool(int body, double& scale)> body_gravity_scale = {};
    std::function<void(int body, double scale)> set_body_gravity_scale = {};
    std::function<bool(int body, double* out)> body_aabb = {};
    std::function<void(int entity, bool is_static)> set_physics_static = {};
    // Two strings, two doubles and three ints stand without names, so exchanging neighbours of one
    // type goes unnoticed by the compiler.
    std::function<int(int entity, const std::string&, const std::string&, double, double, bool, int, int, int)>
        add_physics_body = {};
    std::function<int(int entity, int body_a, int body_b, double x, double y, const std::string& type)>
        add_physics_joint = {};
    // Has the same type as verlet_directional_force, so filling the wrong one of the two still
    // compiles.
    std::function<void(double, double, double, double)> verlet_circular_force = {};
    std::function<void(double, double, double, double)> verlet_directional_force = {};
    std::function<void(const std::string& biome_map, const std::string& pixel_scenes)> load_biome_map = {};
    std::function<void()> trigger_game_over = {};
    std::function<void(int which)> show_ending = {};
    std::function<void(double x, double y)> set_player_spawn_location = {};
    std::function<void(const std::string& file, double x, double y, double vx, double vy)> load_ragdoll = {};
    std::function<void(int entity, const std::string& name, int priority, const std::string& followup, int)>
        play_animation = {};
    std::function<void(int entity, int component)> refresh_sprite = {};
    std::function<void(double& w, double& h)> screen_dimensions = {};
    std::function<void(const std::string& text, double scale, double& w, double& h)> text_dimensions = {};
    // Returns a bool besides the sizes, which screen_dimensions and text_dimensions do not; for
    // those two, only the values in w and h can tell the caller anything.
    std::function<bool(const std::string& file, double& w, double& h)> image_dimensions = {};
};

}  // namespace kr
