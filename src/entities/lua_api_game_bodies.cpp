// The game family's rigid-body functions: the bodies of an entity or of a
// box, a body's transform, damping and gravity scale, forces, impulses and
// torques, static bodies, joints, and the conversion from physics units to
// world cells. Every request goes to the engine core's rigid bodies through
// a host hook of the entity world; without a world or without the hook the
// function answers its default. Body ids are 1-based, 0 names no body.
#include <string>
#include <vector>

#include <lua.hpp>

#include "entities/entity_api_tables.h"
#include "entities/host_runtime.h"
#include "lua/api_args.h"

namespace kr {

namespace {

constexpr int kTransformValues = 6;  // centre x, y (physics units), angle, velocity x, y, angular velocity
constexpr double kCellsPerUnit = 10;

double number_arg(lua_State* L, int index) { return lua_number_arg_or(L, index, 0.0); }
int int_arg(lua_State* L, int index) { return lua_int_arg_or(L, index, 0); }
std::string string_arg(lua_State* L, int index) { return lua_string_arg_or(L, index, std::string()); }

int push_numbers(lua_State* L, const double* values, int count) {
    for (int i = 0; i < count; ++i) lua_pushnumber(L, values[i]);
    return count;
}

int push_nil(lua_State* L) {
    lua_pushnil(L);
    return 1;
}

// The lowest id among the entity's bodies; 0 when it has none or the world cannot list them.
int first_body_id_of_entity(EntityHostHooks* hooks, int entity) {
    if (!hooks || !hooks->body_ids_of_entity) return 0;
    const std::vector<int> ids = hooks->body_ids_of_entity(entity);
    return ids.empty() ? 0 : ids.front();
}

// The first body of the entity that owns the component in argument 1; 0 when any link is missing.
int first_body_of_component(LuaHost* host, lua_State* L) {
    EntityRuntime* rt = runtime_of(host);
    if (!rt) return 0;
    const int entity = rt->component_entity(int_arg(L, 1));
    return entity ? first_body_id_of_entity(&rt->hooks, entity) : 0;
}

bool read_transform(EntityHostHooks* hooks, int body, double* out) {
    return body != 0 && hooks && hooks->body_transform && hooks->body_transform(body, out);
}

// The numbers from argument `from` on, up to six, as far as they are plain numbers: a string ends them.
void set_transform_from(EntityHostHooks* hooks, int body, lua_State* L, int from) {
    if (!hooks || !hooks->set_body_transform) return;
    double values[kTransformValues] = {};
    int count = 0;
    while (count < kTransformValues && lua_type(L, from + count) == LUA_TNUMBER) {
        values[count] = lua_tonumber(L, from + count);
        ++count;
    }
    hooks->set_body_transform(body, values, count);
}

void apply_torque(EntityHostHooks* hooks, int body, double torque) {
    if (body != 0 && hooks && hooks->body_apply_torque) hooks->body_apply_torque(body, torque);
}

int physics_body_id_get_from_entity(LuaHost* host, lua_State* L) {
    EntityHostHooks* hooks = hooks_of(host);
    push_int_list(L,
                  hooks && hooks->body_ids_of_entity ? hooks->body_ids_of_entity(int_arg(L, 1)) : std::vector<int>());
    return 1;
}

int physics_body_id_query_bodies(LuaHost* host, lua_State* L) {
    EntityHostHooks* hooks = hooks_of(host);
    if (!hooks || !hooks->body_ids_in_box) {
        push_int_list(L, {});
        return 1;
    }
    const double scale = lua_bool_arg_or(L, 6, false) ? kCellsPerUnit : 1.0;
    push_int_list(L,
                  hooks->body_ids_in_box(number_arg(L, 1) * scale, number_arg(L, 2) * scale, number_arg(L, 3) * scale,
                                         number_arg(L, 4) * scale, lua_bool_arg_or(L, 5, false)));
    return 1;
}

int physics_body_id_get_transform(LuaHost* host, lua_State* L) {
    double t[kTransformValues] = {};
    if (!read_transform(hooks_of(host), int_arg(L, 1), t)) return push_nil(L);
    return push_numbers(L, t, kTransformValues);
}

int physics_body_id_get_world_center(LuaHost* host, lua_State* L) {
    double t[kTransformValues] = {};
    if (!read_transform(hooks_of(host), int_arg(L, 1), t)) return push_nil(L);
    return push_numbers(L, t, 2);
}

int physics_body_id_set_transform(LuaHost* host, lua_State* L) {
    set_transform_from(hooks_of(host), int_arg(L, 1), L, 2);
    return 0;
}

// Mode 0 applies a force, mode 1 an impulse; both at the point (arguments 4, 5) only when both are numbers.
int apply_body_force_or_impulse(LuaHost* host, lua_State* L, bool impulse) {
    EntityHostHooks* hooks = hooks_of(host);
    if (!hooks || !hooks->body_apply_force) return 0;
    const bool at_point = lua_isnumber(L, 4) && lua_isnumber(L, 5);
    hooks->body_apply_force(int_arg(L, 1), number_arg(L, 2), number_arg(L, 3), number_arg(L, 4), number_arg(L, 5),
                            at_point, impulse);
    return 0;
}

int physics_body_id_apply_force(LuaHost* host, lua_State* L) { return apply_body_force_or_impulse(host, L, false); }
int physics_body_id_apply_linear_impulse(LuaHost* host, lua_State* L) {
    return apply_body_force_or_impulse(host, L, true);
}

int physics_body_id_apply_torque(LuaHost* host, lua_State* L) {
    apply_torque(hooks_of(host), int_arg(L, 1), number_arg(L, 2));
    return 0;
}

int physics_body_id_get_damping(LuaHost* host, lua_State* L) {
    EntityHostHooks* hooks = hooks_of(host);
    double linear = 0, angular = 0;
    if (!hooks || !hooks->body_damping || !hooks->body_damping(int_arg(L, 1), linear, angular)) return push_nil(L);
    lua_pushnumber(L, linear);
    lua_pushnumber(L, angular);
    return 2;
}

// The angular damping changes only when argument 3 is a number.
int physics_body_id_set_damping(LuaHost* host, lua_State* L) {
    call_hook(host, &EntityHostHooks::set_body_damping, int_arg(L, 1), number_arg(L, 2), number_arg(L, 3),
              lua_isnumber(L, 3) != 0);
    return 0;
}

int physics_body_id_get_gravity_scale(LuaHost* host, lua_State* L) {
    EntityHostHooks* hooks = hooks_of(host);
    double scale = 0;
    if (!hooks || !hooks->body_gravity_scale || !hooks->body_gravity_scale(int_arg(L, 1), scale)) return push_nil(L);
    lua_pushnumber(L, scale);
    return 1;
}

int physics_body_id_set_gravity_scale(LuaHost* host, lua_State* L) {
    call_hook(host, &EntityHostHooks::set_body_gravity_scale, int_arg(L, 1), number_arg(L, 2));
    return 0;
}

int physics_body_id_get_body_aabb(LuaHost* host, lua_State* L) {
    EntityHostHooks* hooks = hooks_of(host);
    double box[4] = {};
    if (!hooks || !hooks->body_aabb || !hooks->body_aabb(int_arg(L, 1), box)) return push_nil(L);
    return push_numbers(L, box, 4);
}

int physics_apply_torque(LuaHost* host, lua_State* L) {
    EntityHostHooks* hooks = hooks_of(host);
    apply_torque(hooks, first_body_id_of_entity(hooks, int_arg(L, 1)), number_arg(L, 2));
    return 0;
}

// Argument 2 is not read: the torque is argument 3.
int physics_apply_torque_to_component(LuaHost* host, lua_State* L) {
    EntityHostHooks* hooks = hooks_of(host);
    apply_torque(hooks, first_body_id_of_entity(hooks, int_arg(L, 1)), number_arg(L, 3));
    return 0;
}

int physics_set_static(LuaHost* host, lua_State* L) {
    call_hook(host, &EntityHostHooks::set_physics_static, int_arg(L, 1), lua_bool_arg_or(L, 2, true));
    return 0;
}

int physics_get_component_angular_velocity(LuaHost* host, lua_State* L) {
    EntityHostHooks* hooks = hooks_of(host);
    double t[kTransformValues] = {};
    const bool read = read_transform(hooks, first_body_id_of_entity(hooks, int_arg(L, 1)), t);
    lua_pushnumber(L, read ? t[5] : 0.0);
    return 1;
}

// No values at all when the component, its entity or its entity's body is missing.
int physics_component_get_transform(LuaHost* host, lua_State* L) {
    double t[kTransformValues] = {};
    if (!read_transform(hooks_of(host), first_body_of_component(host, L), t)) return 0;
    return push_numbers(L, t, kTransformValues);
}

int physics_component_set_transform(LuaHost* host, lua_State* L) {
    const int body = first_body_of_component(host, L);
    if (body != 0) set_transform_from(hooks_of(host), body, L, 2);
    return 0;
}

int physics_pos_to_game_pos(LuaHost*, lua_State* L) {
    lua_pushnumber(L, number_arg(L, 1) * kCellsPerUnit);
    lua_pushnumber(L, number_arg(L, 2) * kCellsPerUnit);
    return 2;
}

// A body's id as the world answers it; 0 (no body made) reaches the script as nil.
int push_id_or_nil(lua_State* L, int id) {
    if (id == 0) return push_nil(L);
    lua_pushnumber(L, id);
    return 1;
}

int physics_add_body_create_box(LuaHost* host, lua_State* L) {
    return push_id_or_nil(L, hook_answer_or(host, &EntityHostHooks::add_physics_body, 0, int_arg(L, 1), "",
                                            string_arg(L, 2), number_arg(L, 3), number_arg(L, 4),
                                            lua_bool_arg_or(L, 7, false), false, int_arg(L, 5), int_arg(L, 6)));
}

int physics_add_body_image(LuaHost* host, lua_State* L) {
    return push_id_or_nil(L, hook_answer_or(host, &EntityHostHooks::add_physics_body, 0, int_arg(L, 1),
                                            string_arg(L, 2), string_arg(L, 3), number_arg(L, 4), number_arg(L, 5),
                                            lua_bool_arg_or(L, 6, false), lua_bool_arg_or(L, 7, false), 0, 0));
}

int physics_add_joint(LuaHost* host, lua_State* L) {
    return push_id_or_nil(L, hook_answer_or(host, &EntityHostHooks::add_physics_joint, 0, int_arg(L, 1), int_arg(L, 2),
                                            int_arg(L, 3), number_arg(L, 4), number_arg(L, 5), string_arg(L, 6)));
}

constexpr ApiBinding kGameBodies[] = {
    {"PhysicsAddBodyImage", physics_add_body_image},
    {"PhysicsAddBodyCreateBox", physics_add_body_create_box},
    {"PhysicsAddJoint", physics_add_joint},
    {"PhysicsApplyTorque", physics_apply_torque},
    {"PhysicsApplyTorqueToComponent", physics_apply_torque_to_component},
    {"PhysicsSetStatic", physics_set_static},
    {"PhysicsGetComponentAngularVelocity", physics_get_component_angular_velocity},
    {"PhysicsComponentGetTransform", physics_component_get_transform},
    {"PhysicsComponentSetTransform", physics_component_set_transform},
    {"PhysicsBodyIDGetFromEntity", physics_body_id_get_from_entity},
    {"PhysicsBodyIDQueryBodies", physics_body_id_query_bodies},
    {"PhysicsBodyIDGetTransform", physics_body_id_get_transform},
    {"PhysicsBodyIDSetTransform", physics_body_id_set_transform},
    {"PhysicsBodyIDApplyForce", physics_body_id_apply_force},
    {"PhysicsBodyIDApplyLinearImpulse", physics_body_id_apply_linear_impulse},
    {"PhysicsBodyIDApplyTorque", physics_body_id_apply_torque},
    {"PhysicsBodyIDGetWorldCenter", physics_body_id_get_world_center},
    {"PhysicsBodyIDGetDamping", physics_body_id_get_damping},
    {"PhysicsBodyIDSetDamping", physics_body_id_set_damping},
    {"PhysicsBodyIDGetGravityScale", physics_body_id_get_gravity_scale},
    {"PhysicsBodyIDSetGravityScale", physics_body_id_set_gravity_scale},
    {"PhysicsBodyIDGetBodyAABB", physics_body_id_get_body_aabb},
    {"PhysicsPosToGamePos", physics_pos_to_game_pos},
    {"PhysicsVecToGameVec", physics_pos_to_game_pos},
};

}  // namespace

std::span<const ApiBinding> game_bodies_api() { return kGameBodies; }

}  // namespace kr
