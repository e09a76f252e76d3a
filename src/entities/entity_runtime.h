#pragma once
// The script-side entity world: every entity as an EntityRecord, every
// component as a ComponentRecord with its fields held as text, plus the
// indexes that let queries, events and the update skip what they need not see.
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "entities/active_game_effect.h"
#include "entities/entity_def.h"
#include "entities/entity_host_hooks.h"
#include "entities/entity_records.h"
#include "entities/lua_schedule.h"
#include "entities/runtime_callbacks.h"
#include "entities/script_host.h"
#include "entities/shield_part_cache.h"
#include "lua/entity_world.h"

namespace kr {

class Wak;
class LuaHost;

class EntityRuntime : public IEntityWorld {
public:
    static constexpr int kWorldStateId = 65536;
    static constexpr size_t kMaxScriptErrors = 64;
    static constexpr size_t kErrorTextBytes = 400;  // of a script error kept in script_errors

    // lua may be null: every script run then fails and is recorded.
    EntityRuntime(const Wak* wak, ScriptHost* lua);
    ~EntityRuntime() override = default;

    // ---- records, lookups and creation ----
    EntityRecord* find_entity(int id);
    // Brings a stale lifetime field up to date first.
    ComponentRecord* find_component(int id);
    void get_components(std::vector<int>& out, int entity, std::string_view type, const std::string& tag,
                        bool include_disabled);
    int create_component(int entity, const std::string& type, std::map<std::string, std::string> fields);
    std::vector<OnScreenMessage> take_messages();
    void set_frame(int frame) { frame_counter = frame; }
    void set_player(int id) { player = id; }
    void set_update_area(double x, double y, double half_width, double half_height);
    void clear_script_errors() { script_errors.clear(); }

    // ---- field readers of the runtime's own rules ----
    // atof of the field, inserting it empty when absent.
    float component_float_field(int component, const std::string& field);
    // atof of the field, or the fallback when the component lacks it (nothing inserted).
    double component_number_or(int component, const std::string& field, double fallback);
    // The field's text when present and not empty, else the default (nothing inserted).
    std::string component_text_or(int component, const std::string& field, const std::string& default_text);
    // An enabled LuaComponent of the entity holds the field with a non-empty text.
    bool lua_tree_has_field(const EntityRecord& entity, const std::string& field);
    // The outcome of a fired collision trigger: kill the entity, or remove the component.
    void finish_trigger(bool destroy, int entity, bool remove, int component);
    // Whether the file's bytes, carriage returns left out, hash to the expected FNV-1a value.
    bool content_digest_matches(const std::string& path, uint64_t expected);

    // ---- queries and the field-value index ----
    std::vector<int> entities_with_component(const std::string& type);
    // The entities holding a component of the type, enabled or not, the dead ones
    // until they are purged; in id order.
    std::vector<int> component_holders(const std::string& type) const;
    std::vector<int> entities_with_field_value(const std::string& type, const std::string& field,
                                               std::optional<std::string> value);
    std::vector<int> entities_with_file_matching(const std::string& text);
    void index_field_value(ComponentRecord& component, int delta, std::string_view field);

    // ---- definitions and spawning ----
    int spawn_from_xml(const std::string& file, double x, double y, int forced_id, bool notify_host,
                       const std::vector<ComponentDef>* extra);
    void fire_load_entities(int entity, int component, bool notify_host);
    std::string definition_tags(const std::string& file);
    void place_card_in_wand(int wand, int card);
    // The picker takes the item: orbs, pick-up sound, item_pickup scripts, the
    // player's message and list, parent, is_pickable "0", body slot refresh.
    void pick_up_item(int item, int picker);
    // The player's pick-ups at the point: auto-pick-up items within 16 px, then
    // with the key the nearest other item within 22; each only when
    // callbacks.pay_for_item allows it. The ids picked, in order.
    std::vector<int> pick_up_items_near(double x, double y, bool key_pressed);
    // Takes the item's first entry out of inventory_list; the placed count drops when it lay among the placed.
    void remove_from_inventory_list(int item);
    // The nearest unparented item that needs the key, for the HUD; 0 when none.
    int nearest_prompt_item(double x, double y);
    // The HUD's "E  <verb> <name>" line for the nearest prompted item; empty when none.
    std::string pick_up_prompt_text(double x, double y);
    // With the key, runs the "interacting" script of the lowest-id interactable in reach.
    void use_interactables(int user, double x, double y, bool key_pressed);
    // The gold of the player's first wallet (any state), atof truncated; 0 without one.
    int player_money();
    // Takes the amount from the wallet's money and adds it to money_spent; no wallet, no change.
    void spend_player_money(int amount);

    // ---- removal ----
    // Takes a component out of every structure; runs no script.
    void destroy_component(int component);

    // ---- scripts ----
    int send_script_event(int entity, const std::string& field, const std::string& function,
                          const std::vector<LVal>& args);
    bool tree_has_script(int entity, const std::string& field);
    bool has_damage_received_script(int entity);
    std::string script_env_name(const ComponentRecord* component, int component_id, const std::string& file);
    bool run_script(int entity, int component, const std::string& file, const std::string& function,
                    const std::vector<LVal>& args);

    // ---- game effects, damage listeners and herds for the engine core ----
    // Every enabled GameEffectComponent of an alive entity, by ascending carrier id.
    std::vector<ActiveGameEffect> collect_game_effects();
    // The entities with an enabled damage_about_to_be_received script, with up to 64 of their ancestors.
    std::set<int> damage_about_to_be_received_listeners();
    // The herd of the entity's first GenomeDataComponent; -2 without one, -1 for no known herd.
    int herd_id_of(int entity);

    // ---- damage, death and body script events ----
    // The (component, file) pairs of the entity's enabled LuaComponents whose
    // handler field is not empty, in creation order.
    std::vector<std::pair<int, std::string>> lua_handlers(const EntityRecord& entity, const std::string& field);
    void run_physics_body_modified_scripts(int entity, bool flag);
    // The damage the entity's and its descendants' scripts leave; `extra` gets their second result.
    double run_damage_about_to_be_received(int entity, double damage, double x, double y, int responsible, int& extra);
    void run_damage_received_scripts(int entity, double damage, const std::string& message, int responsible, bool fatal,
                                     double hp_before, double hp_after, int projectile_entity);
    void run_death_scripts(int entity, int code, int responsible);

    // ---- native magic shield ----
    // True when the shield part's run was done here; false sends it to Lua.
    bool run_magic_shield_natively(int entity, const std::string& file);

    // ---- per-tick update (entity_update.cpp and its phase files) ----
    // Advances the world by one simulation tick; the engine core calls it after
    // set_frame and set_update_area.
    void update();

    // ---- IEntityWorld ----
    int load_entity(const std::string& file, double x, double y) override;
    int load_entity_with(const std::string& file, double x, double y, const std::vector<ComponentDef>& extra) override;
    void load_to_entity(const std::string& file, int entity) override;
    void kill_entity(int entity) override;
    void rebuild_physics_bodies(int entity) override;
    bool is_alive(int entity) override;
    bool get_transform(int entity, double& x, double& y, double& rotation, double& scale_x, double& scale_y) override;
    void set_transform(int entity, double x, double y, double rotation, double scale_x, double scale_y) override;
    std::string get_name(int entity) override;
    void set_name(int entity, const std::string& name) override;
    std::string get_filename(int entity) override;
    bool has_tag(int entity, const std::string& tag) override;
    void add_tag(int entity, const std::string& tag) override;
    void remove_tag(int entity, const std::string& tag) override;
    std::string get_tags(int entity) override;
    std::vector<int> entities_with_tag(const std::string& tag) override;
    std::vector<int> entities_in_radius(double x, double y, double radius, const std::string& tag) override;
    void set_script_query(bool on) override { script_query_active = on; }
    int get_parent(int entity) override;
    std::vector<int> get_children(int entity) override;
    void add_child(int parent, int child) override;
    int add_gun_action(int wand, const std::string& action_id, bool permanent) override;
    std::vector<int> get_components(int entity, std::string_view type, const std::string& tag,
                                    bool include_disabled) override;
    int add_component(int entity, const std::string& type, const std::map<std::string, std::string>& fields) override;
    void remove_component(int component) override;
    void set_component_enabled(int component, bool enabled) override;
    bool is_component_enabled(int component) override;
    std::string component_type_name(int component) override;
    int component_entity(int component) override;
    bool component_has_tag(int component, const std::string& tag) override;
    LVal get_component_value(int component, const std::string& field, bool typed) override;
    void set_component_value(int component, const std::string& field, const LVal& value) override;
    int updated_entity_id() override { return updated_entity; }
    int updated_component_id() override { return updated_component; }
    int frame_number() override { return frame_counter; }
    std::vector<int> game_effects_of(int entity, const std::string& effect) override;
    int load_game_effect(int entity, const std::string& effect, bool always_new, int* effect_entity) override;
    int load_entity_as_child(int entity, const std::string& file) override;
    void shoot_projectile(int shooter, double x, double y, double target_x, double target_y, int projectile,
                          bool send_message) override;
    void play_sound(const std::string& bank, const std::string& event, double x, double y) override;
    void remove_joints_in_box(double x0, double y0, double x1, double y1) override;
    void screenshake(double strength, double x, double y) override;
    void convert_material_everywhere(int from, int to) override;
    void play_entity_sound(int entity, const std::string& event) override;
    void play_entity_sound_loop(int entity, const std::string& event, double a, double b) override;
    void inflict_damage(int entity, double amount, const std::string& damage_type, const std::string& description,
                        const std::string& ragdoll_fx, double impulse_x, double impulse_y, int responsible, double x,
                        double y, double knockback) override;
    std::string biome_name_at(double x, double y) override;
    int world_state_entity() override { return world_state; }
    void remove_from_parent(int entity) override;
    bool camera_bounds(double& x, double& y, double& w, double& h) override;
    void regen_item_actions(int entity) override;
    int create_entity(const std::string& name) override;
    void add_component_tag(int component, const std::string& tag) override;
    int herd_relation(int a, int b) override;
    int wand_capacity(int wand) override;
    void print_message(const std::string& title, const std::string& description, int important) override;
    void apply_force(int entity, double fx, double fy) override;
    std::vector<BodyInfo> bodies_in_box(double x0, double y0, double x1, double y1) override;
    void push_entity_bodies(int entity, double fx, double fy) override;

    // ---- state ----
    EntityHostHooks hooks;
    std::vector<ScriptTimeout> timeouts;
    std::set<int> orbs_this_run;
    std::set<int> orbs_all_time;
    std::map<std::string, std::vector<float>> post_fx_params;
    std::map<std::string, std::string> post_fx_textures;
    std::vector<int>* spawn_log = nullptr;  // when set, every id a spawn creates is appended
    RuntimeCallbacks callbacks;
    bool suppress_added_scripts = false;
    std::vector<int> start_items;
    std::vector<int> inventory_list;  // the player's items in the order they were given
    size_t inventory_list_placed = 0;  // entries before this one the tick has put into the inventory
    bool script_query_active = false;
    std::unique_ptr<ScriptHost> own_host;  // the LuaHost adapter made by make_entity_runtime
    const Wak* wak;
    ScriptHost* lua;
    EntityDefCache defs;
    std::map<int, EntityRecord> entities;
    // The records that carry each tag, in id order; add_tag, remove_tag and a
    // record's coming and going are the only writers of a record's tags.
    std::map<std::string, std::set<int>, std::less<>> tag_index;
    std::unordered_map<int, ComponentRecord> components;
    std::map<std::string, std::map<int, int>> type_index;
    std::map<FieldValueKey, std::map<int, int>> field_value_index;
    double update_area_x = 0, update_area_y = 0, update_area_half_width = 0, update_area_half_height = 0;
    bool update_area_set = false;
    // ---- state of the per-tick update ----
    std::unordered_map<int, LuaSchedule> lua_schedule_cache;  // by LuaComponent id; dropped with the component
    int64_t periodic_script_runs = 0;                         // scheduled LuaComponent runs
    int64_t native_script_runs = 0;                           // runs taken by the native script path
    int next_entity_id = kWorldStateId + 1;
    int next_component_id = 1;
    int frame_counter = 0;
    int player = 0;
    int world_state = kWorldStateId;
    int updated_entity = 0;
    int updated_component = 0;
    uint64_t stamp_counter = 0;
    std::vector<OnScreenMessage> messages;
    std::vector<std::string> script_errors;
    // ---- state of the native magic shield ----
    std::unordered_map<int, ShieldPartCache> shield_part_cache;  // by entity; erased with the entity's record
    int64_t native_digest_overrides = -1;                        // Wak::override_count at the digest check
    bool native_digests_ok = false;
    int64_t native_builtins_calls = -1;  // the host's call count at the built-ins check
    std::string native_builtins_env;
    bool native_builtins_ok = false;

private:
    // ---- phases of the per-tick update ----
    // Calls visit(entity, component) for each enabled component of the type on
    // an alive entity, entities in id order, each one's list taken at its turn.
    void for_each_enabled_component(const std::string& type, const std::function<void(int, int)>& visit);
    void fire_due_entity_loads();
    void run_due_timeouts();
    void purge_dead_entities();
    void count_down_lifetimes(std::vector<int>& doomed);
    void end_finished_sprites(std::vector<int>& doomed);
    void count_down_game_effects();
    void carry_children();
    void check_pressure_plates();
    void run_scripted_phase();
    bool in_update_area(const EntityRecord& e) const;
    // Each returns true when the entity died during its scripts.
    bool run_scheduled_script(int entity, int component);
    bool run_collision_trigger(int entity, int trigger, const std::vector<int>& list,
                               const std::vector<std::string>& hit_scripts);
    void wake_waiting_coroutines();

    void renew_stamp(EntityRecord& entity) { entity.component_stamp = ++stamp_counter; }
    void index_tags(const EntityRecord& entity);
    void unindex_tags(const EntityRecord& entity);
    void unindex_tag(int entity, const std::string& tag);
    // Runs an execute_on_added script: "init" with the entity id, or the top level.
    void run_added_script(int entity, int component);
};

// The engine's one entity world, running its scripts in the given Lua host.
std::unique_ptr<EntityRuntime> make_entity_runtime(const Wak& wak, LuaHost& lua);

}  // namespace kr
