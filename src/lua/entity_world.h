/*
 * Declares an abstract class that lets calling code create, find, change and remove entities and
 * their components without depending on the class that implements it. The loading, creating and
 * searching calls hand out plain int ids, which the other calls take back; component_entity leads
 * from a component id to an entity id. As both kinds of id are int, the compiler does not notice
 * one passed for the other.
 */
#pragma once
// The interface of the script-side entity world, through which the engine API
// functions of the Lua host, the gun glue and the engine core reach it.
// Entities and components are numbered by int; component fields are text.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lua/component_def.h"
#include "lua/lval.h"

namespace kr {

// Apart from the destructor, the methods are pure virtual, so a method added here must be
// overridden in a subclass before that subclass can be instantiated.
class IEntityWorld {
public:
    // Holds plain values, so writing to a BodyInfo changes only the caller's copy; a body is acted
    // on through calls such as apply_force or push_entity_bodies.
    struct BodyInfo {
        int entity = 0;
        double mass = 0;
        double x = 0, y = 0, vx = 0, vy = 0;
        double angular_velocity = 0;
    };

    // Virtual so that deleting an implementation through an IEntityWorld pointer runs its own
    // destructor.
    virtual ~IEntityWorld() = default;
    virtual int load_entity(const std::string& file, double x, double y) = 0;
    virtual int load_entity_with(const std::string& file, double x, double y,
                                 const std::vector<ComponentDef>& extra) = 0;
    virtual void load_to_entity(const std::string& file, int entity) = 0;
    virtual void kill_entity(int entity) = 0;
    virtual void rebuild_physics_bodies(int entity) = 0;
    virtual bool is_alive(int entity) = 0;
    // The results come back through the five references, and the bool has to be checked before
    // they are used. set_transform takes all five values at once, so a caller that only moves an
    // entity reads them here first and passes rotation and both scales back unchanged.
    virtual bool get_transform(int entity, double& x, double& y, double& rotation, double& scale_x,
                               double& scale_y) = 0;
    virtual void set_transform(int entity, double x, double y, double rotation, double scale_x, double scale_y) = 0;
    virtual std::string get_name(int entity) = 0;
    virtual void set_name(int entity, const std::string& name) = 0;
    virtual std::string get_filename(int entity) = 0;
    virtual bool has_tag(int entity, const std::string& tag) = 0;
    virtual void add_tag(int entity, const std::string& tag) = 0;
    virtual void remove_tag(int entity, const std::string& tag) = 0;
    virtual std::string get_tags(int entity) = 0;
    // The ids come in a vector of the caller's own, so killing entities while walking it does not
    // disturb the loop, but an id further on may by then name a dead entity; is_alive can tell.
    virtual std::vector<int> entities_with_tag(const std::string& tag) = 0;
    virtual std::vector<int> entities_in_radius(double x, double y, double radius, const std::string& tag) = 0;
    virtual void set_script_query(bool on) = 0;
    virtual int get_parent(int entity) = 0;
    virtual std::vector<int> get_children(int entity) = 0;
    virtual void add_child(int parent, int child) = 0;
    virtual int add_gun_action(int wand, const std::string& action_id, bool permanent) = 0;
    virtual std::vector<int> get_components(int entity, std::string_view type, const std::string& tag,
                                            bool include_disabled) = 0;
    // The map has the same type as ComponentDef::attrs and holds one text per field name, whereas
    // set_component_value takes an LVal.
    virtual int add_component(int entity, const std::string& type,
                              const std::map<std::string, std::string>& fields) = 0;
    virtual void remove_component(int component) = 0;
    virtual void set_component_enabled(int component, bool enabled) = 0;
    virtual bool is_component_enabled(int component) = 0;
    virtual std::string component_type_name(int component) = 0;
    virtual int component_entity(int component) = 0;
    virtual bool component_has_tag(int component, const std::string& tag) = 0;
    virtual LVal get_component_value(int component, const std::string& field, bool typed) = 0;
    virtual void set_component_value(int component, const std::string& field, const LVal& value) = 0;
    virtual int updated_entity_id() = 0;
    virtual int updated_component_id() = 0;
    virtual int frame_number() = 0;
    virtual std::vector<int> game_effects_of(int entity, const std::string& effect) = 0;
    virtual int load_game_effect(int entity, const std::string& effect, bool always_new, int* effect_entity) = 0;
    virtual int load_entity_as_child(int entity, const std::string& file) = 0;
    virtual void shoot_projectile(int shooter, double x, double y, double target_x, double target_y, int projectile,
                                  bool send_message) = 0;
    virtual void play_sound(const std::string& bank, const std::string& event, double x, double y) = 0;
    virtual void remove_joints_in_box(double x0, double y0, double x1, double y1) = 0;
    virtual void screenshake(double strength, double x, double y) = 0;
    virtual void convert_material_everywhere(int from, int to) = 0;
    virtual void play_entity_sound(int entity, const std::string& event) = 0;
    virtual void play_entity_sound_loop(int entity, const std::string& event, double a, double b) = 0;
    // The three texts stand side by side and responsible is an int among doubles, so arguments in
    // the wrong order still compile through implicit conversion.
    virtual void inflict_damage(int entity, double amount, const std::string& damage_type,
                                const std::string& description, const std::string& ragdoll_fx, double impulse_x,
                                double impulse_y, int responsible, double x, double y, double knockback) = 0;
    virtual std::string biome_name_at(double x, double y) = 0;
    virtual int world_state_entity() = 0;
    virtual void remove_from_parent(int entity) = 0;
    virtual bool camera_bounds(double& x, double& y, double& w, double& h) = 0;
    virtual void regen_item_actions(int entity) = 0;
    virtual int create_entity(const std::string& name) = 0;
    virtual void add_component_tag(int component, const std::string& tag) = 0;
    // Shares its name with the free function kr::herd_relation. Inside an implementing class the
    // unqualified name finds this member, so a call meant for the genome table needs the kr::
    // prefix or it would call the member again.
    virtual int herd_relation(int a, int b) = 0;
    virtual int wand_capacity(int wand) = 0;
    virtual void print_message(const std::string& title, const std::string& description, int important) = 0;
    virtual void apply_force(int entity, double fx, double fy) = 0;
    virtual std::vector<BodyInfo> bodies_in_box(double x0, double y0, double x1, double y1) = 0;
    virtual void push_entity_bodies(int entity, double fx, double fy) = 0;
};

}  // namespace kr
