/*
 * Gathers the calls the runtime makes out to its host as independent std::function members, so a
 * host can fill in just those it supports. Calling an empty one throws, which is why the test has
 * to come first. Results come back as return values or, for sizes and bounds, through reference
 * parameters.
 */
#pragma once
// The single callbacks through which the entity runtime's own operations reach
// the engine core (GPU twins, sounds, bodies, fire, damage). Each starts empty;
// a caller tests it first and takes its documented default when it is empty.
#include <functional>
#include <string>
#include <vector>

#include "lua/entity_world.h"
#include "lua/lval.h"

namespace kr {

struct RuntimeCallbacks {
    // True: the GPU Lua path took the run and the CPU run is skipped.
    std::function<bool(int entity, int component, const std::string& file, const std::string& function,
                       const std::vector<LVal>& args)>
        run_script_on_gpu = {};
    // Used by the pressure plates, which react to entities alone when this is empty. The host may
    // call back into the runtime during the count, so a component pointer held across the call has
    // to be looked up again.
    std::function<int(int x0, int y0, int x1, int y1)> count_cells_in_box = {};
    std::function<void(int entity, double amount)> set_blink_hidden = {};
    std::function<void(int entity)> on_entity_spawned = {};
    std::function<void(int entity)> on_entity_killed = {};
    std::function<void(int entity, int effect_component)> end_polymorph = {};
    std::function<void(int entity)> rebuild_physics_bodies = {};
    std::function<void(double x, double y)> ignite_at = {};
    std::function<void(int entity, int component)> on_component_added = {};
    std::function<void(int entity)> on_component_enabled_changed = {};
    std::function<std::string(int entity)> item_display_name = {};
    std::function<bool(int item)> pay_for_item = {};
    std::function<void(int entity)> refresh_body_slot = {};
    // Names the component's type and not its id, so a receiver cannot tell from the arguments
    // which of two components of one type changed.
    std::function<void(int entity, const std::string& component_type, const std::string& field)>
        on_component_value_changed = {};
    std::function<void(int shooter, double x, double y, double target_x, double target_y, int projectile,
                       bool send_message)>
        shoot_projectile = {};
    // A sound at a point names its bank; the two entity sounds below pass only the event.
    std::function<void(const std::string& bank, const std::string& event, double x, double y)> play_sound_at = {};
    std::function<void(int entity, const std::string& event)> play_entity_sound = {};
    std::function<void(int entity, const std::string& event, double a, double b)> play_entity_sound_loop = {};
    // The box is given by two corners, unlike camera_bounds below, which uses a corner with width
    // and height.
    std::function<void(double x0, double y0, double x1, double y1)> remove_joints_in_box = {};
    std::function<void(double strength)> screenshake = {};
    // Both arguments are plain integers, so swapping them compiles and reverses the conversion.
    std::function<void(int from, int to)> convert_material_everywhere = {};
    std::function<bool(const std::string& file, int& w, int& h)> image_size = {};
    // Three strings stand in a row, and the impulse and the position are two pairs of doubles on
    // either side of the responsible entity. The compiler cannot notice a swap within these
    // groups.
    std::function<void(int entity, double amount, const std::string& damage_type, const std::string& description,
                       const std::string& ragdoll_fx, double impulse_x, double impulse_y, int responsible, double x,
                       double y, double knockback)>
        inflict_damage = {};
    std::function<std::string(double x, double y)> biome_name_at = {};
    // All four values are references the host may leave untouched, so the caller should set them
    // beforehand.
    std::function<void(double& x, double& y, double& w, double& h)> camera_bounds = {};
    std::function<void(int entity, double fx, double fy)> apply_force = {};
    std::function<std::vector<IEntityWorld::BodyInfo>(double x0, double y0, double x1, double y1)> bodies_in_box = {};
    std::function<void(int entity, double fx, double fy)> push_entity_bodies = {};
    std::function<void(const std::string& tag, double x, double y, double radius)> materialize_projectile_twins = {};
};

}  // namespace kr
