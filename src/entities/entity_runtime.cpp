/*
 * Builds the script-side world and keeps its records: it creates entities and components, finds
 * them by id, links children to parents, maintains tags and passes world effects to the host.
 * Creating a component also enters it in the entity's lists, the type counts and the field-value
 * index, which the queries read and destroy_component must undo. Lookups go through find_entity
 * and find_component, and an id without a record generally yields a default or no action. Host
 * callbacks are optional and are tested before use.
 */
#include "entities/entity_runtime.h"

#include <cstdlib>

#include "data/fnv_hash.h"
#include "data/wak.h"
#include "entities/component_schema.h"
#include "entities/display_text.h"
#include "entities/lua_script_host.h"
#include "entities/runtime_routines.h"

namespace kr {

// The runtime gets a plain pointer to the adapter first and takes ownership afterwards; moving the
// unique_ptr does not move the adapter, so the pointer stays good. The Wak is not owned and must
// outlive the runtime.
std::unique_ptr<EntityRuntime> make_entity_runtime(const Wak& wak, LuaHost& lua) {
    auto host = std::make_unique<LuaScriptHost>(lua);
    auto runtime = std::make_unique<EntityRuntime>(&wak, host.get());
    runtime->own_host = std::move(host);
    return runtime;
}

// The world state record has to exist before its component, because create_component refuses an
// unknown entity. It takes id 65536 and its component id 1; entities made by create_entity are
// numbered from 65537 on.
EntityRuntime::EntityRuntime(const Wak* wak, ScriptHost* lua) : wak(wak), lua(lua), defs(wak) {
    if (lua) lua->attach_world(this);
    EntityRecord& ws = entities[kWorldStateId];
    ws.id = kWorldStateId;
    ws.name = "world_state";
    create_component(kWorldStateId, "WorldStateComponent", {});
}

// The pointer survives the insertion of other entities, as map nodes do not move, but not the
// erasure of this record.
EntityRecord* EntityRuntime::find_entity(int id) {
    auto it = entities.find(id);
    return it == entities.end() ? nullptr : &it->second;
}

// A stale lifetime is held as a number in cached_lifetime and turned into text only here. Code
// that reads the components map directly can see the old text, so go through this lookup first.
ComponentRecord* EntityRuntime::find_component(int id) {
    auto it = components.find(id);
    if (it == components.end()) return nullptr;
    ComponentRecord& c = it->second;
    if (c.lifetime_stale) {
        c.fields["lifetime"] = std::to_string(c.cached_lifetime);
        c.lifetime_stale = false;
    }
    return &c;
}

// The output is cleared even when the entity is unknown, so a caller can reuse one vector across
// calls. An empty type walks all components in creation order; a named type uses its own list.
void EntityRuntime::get_components(std::vector<int>& out, int entity, std::string_view type, const std::string& tag,
                                   bool include_disabled) {
    out.clear();
    EntityRecord* e = find_entity(entity);
    if (!e) return;
    const std::vector<int>* list = &e->components;
    if (!type.empty()) {
        auto it = e->components_by_type.find(type);
        if (it == e->components_by_type.end()) return;
        list = &it->second;
    }
    for (int id : *list) {
        ComponentRecord* c = find_component(id);
        if (!c) continue;
        if (!include_disabled && !c->enabled) continue;
        if (!tag.empty() && !c->tags.count(tag)) continue;
        out.push_back(id);
    }
}

std::vector<int> EntityRuntime::get_components(int entity, std::string_view type, const std::string& tag,
                                               bool include_disabled) {
    std::vector<int> out;
    get_components(out, entity, type, tag, include_disabled);
    return out;
}

// Returns 0 for an unknown entity, which cannot be mistaken for a component because ids start at
// 1. It does not tell the host; add_component does.
int EntityRuntime::create_component(int entity, const std::string& type, std::map<std::string, std::string> fields) {
    EntityRecord* e = find_entity(entity);
    if (!e) return 0;
    ComponentRecord rec;
    rec.id = next_component_id++;
    rec.entity = entity;
    rec.type = type;
    // Tags and the enabled state are read before the map is moved into the record. Both entries
    // also stay among the fields, where scripts' text lives.
    if (auto t = fields.find("_tags"); t != fields.end())
        for (std::string& tag : split_text(t->second, ',')) rec.tags.insert(std::move(tag));
    if (auto en = fields.find("_enabled"); en != fields.end() && en->second == "0") rec.enabled = false;
    // Must precede the move and the indexing below, so that whatever it puts into the fields is
    // counted by index_field_value.
    apply_runtime_defaults(type, fields);
    rec.fields = std::move(fields);
    const int id = rec.id;
    ComponentRecord& stored = components.emplace(id, std::move(rec)).first->second;

    e->components.push_back(id);
    renew_stamp(*e);
    std::vector<int>& of_type = e->components_by_type[type];
    of_type.push_back(id);
    if (type == "LuaComponent") e->lua_component_count = int(of_type.size());
    if (type == "CollisionTriggerComponent") e->collision_trigger_count = int(of_type.size());
    // Counts components per entity, so two of one type give 2, and destroy_component drops the
    // entry only at 0.
    ++type_index[type][entity];
    index_field_value(stored, +1, {});
    return id;
}

int EntityRuntime::add_component(int entity, const std::string& type,
                                 const std::map<std::string, std::string>& fields) {
    const int id = create_component(entity, type, fields);
    if (id != 0 && callbacks.on_component_added) callbacks.on_component_added(entity, id);
    return id;
}

// If a record already sits under the id, its tags leave tag_index before the record is reset;
// otherwise the index would keep naming this entity for tags it no longer has. A fresh record has
// no tags and passes through unchanged.
int EntityRuntime::create_entity(const std::string& name) {
    const int id = next_entity_id++;
    EntityRecord& e = entities[id];
    unindex_tags(e);
    e = EntityRecord{};
    e.id = id;
    e.name = name;
    e.birth_frame = frame_counter;
    return id;
}

// Hands over the queue and empties it, so each message is delivered once. The clear is needed
// because a moved-from vector has no guaranteed content.
std::vector<OnScreenMessage> EntityRuntime::take_messages() {
    std::vector<OnScreenMessage> out = std::move(messages);
    messages.clear();
    return out;
}

// The flag tells a real area from the zero defaults that hold until the first call.
void EntityRuntime::set_update_area(double x, double y, double half_width, double half_height) {
    update_area_x = x;
    update_area_y = y;
    update_area_half_width = half_width;
    update_area_half_height = half_height;
    update_area_set = true;
}

// The parent id is stored even if no such entity exists, but following needs a real one. By
// default the child stays where it is and the offset is the present distance: a child at (110, 50)
// under a parent at (100, 40) gets (10, 10).
void EntityRuntime::add_child(int parent, int child) {
    EntityRecord* c = find_entity(child);
    if (!c) return;
    c->parent = parent;
    if (EntityRecord* p = find_entity(parent)) {
        c->follows_parent = true;
        c->offset_x = c->x - p->x;
        c->offset_y = c->y - p->y;
        std::vector<int> inherit;
        get_components(inherit, child, "InheritTransformComponent", "", true);
        // With an InheritTransformComponent, enabled or not, the offset comes from the first one's
        // fields and the child is moved to match. Without position fields it lands exactly on the
        // parent.
        if (!inherit.empty()) {
            c->offset_x = 0;
            c->offset_y = 0;
            for (const auto& [name, value] : find_component(inherit.front())->fields) {
                // Matched by ending, because nested fields are stored under dotted names such as
                // outer.position.x.
                if (name.ends_with("position.x")) c->offset_x = std::atof(value.c_str());
                if (name.ends_with("position.y")) c->offset_y = std::atof(value.c_str());
            }
            c->x = p->x + c->offset_x;
            c->y = p->y + c->offset_y;
        }
    }
    place_card_in_wand(parent, child);
}

// Keeps the tag set and the _tags text in step: adding "a" and then "b" leaves "a,b", and adding
// "a" again changes nothing.
void EntityRuntime::add_component_tag(int component, const std::string& tag) {
    ComponentRecord* c = find_component(component);
    if (!c || c->tags.count(tag)) return;
    c->tags.insert(tag);
    std::string& text = c->fields["_tags"];
    if (!text.empty()) text += ",";
    text += tag;
}

// False both for an unknown id and for a killed entity whose record still exists.
bool EntityRuntime::is_alive(int entity) {
    const EntityRecord* e = find_entity(entity);
    return e && e->alive;
}

// Records hold only their parent's id, so finding children scans the whole world; avoid calling it
// in tight loops. The result is in id order and includes children that do not follow the parent.
std::vector<int> EntityRuntime::get_children(int entity) {
    std::vector<int> out;
    for (const auto& [id, e] : entities)
        if (e.alive && e.parent == entity) out.push_back(id);
    return out;
}

bool EntityRuntime::is_component_enabled(int component) {
    const ComponentRecord* c = find_component(component);
    return c && c->enabled;
}

std::string EntityRuntime::component_type_name(int component) {
    const ComponentRecord* c = find_component(component);
    return c ? c->type : std::string();
}

int EntityRuntime::component_entity(int component) {
    const ComponentRecord* c = find_component(component);
    return c ? c->entity : 0;
}

bool EntityRuntime::component_has_tag(int component, const std::string& tag) {
    const ComponentRecord* c = find_component(component);
    return c && c->tags.count(tag);
}

// ---- accessors ----

bool EntityRuntime::get_transform(int entity, double& x, double& y, double& rotation, double& scale_x,
                                  double& scale_y) {
    // On false the outputs are left untouched. A dead entity still answers while its record
    // exists.
    const EntityRecord* e = find_entity(entity);
    if (!e) return false;
    x = e->x;
    y = e->y;
    rotation = e->rotation;
    scale_x = e->scale_x;
    scale_y = e->scale_y;
    return true;
}

// Children are not moved here. The host is told last, so it reads the new values, and a change of
// rotation or scale alone is reported as "position" too.
void EntityRuntime::set_transform(int entity, double x, double y, double rotation, double scale_x, double scale_y) {
    EntityRecord* e = find_entity(entity);
    if (!e) return;
    e->x = x;
    e->y = y;
    e->rotation = rotation;
    e->scale_x = scale_x;
    e->scale_y = scale_y;
    if (callbacks.on_component_value_changed) callbacks.on_component_value_changed(entity, "Transform", "position");
}

std::string EntityRuntime::get_name(int entity) {
    const EntityRecord* e = find_entity(entity);
    return e ? e->name : std::string();
}

void EntityRuntime::set_name(int entity, const std::string& name) {
    if (EntityRecord* e = find_entity(entity)) e->name = name;
}

std::string EntityRuntime::get_filename(int entity) {
    const EntityRecord* e = find_entity(entity);
    return e ? e->filename : std::string();
}

bool EntityRuntime::has_tag(int entity, const std::string& tag) {
    const EntityRecord* e = find_entity(entity);
    return e && e->tags.count(tag);
}

// The index is written only when the tag is new to the record, which keeps tags and tag_index in
// agreement.
void EntityRuntime::add_tag(int entity, const std::string& tag) {
    EntityRecord* e = find_entity(entity);
    if (e && e->tags.insert(tag).second) tag_index[tag].insert(entity);
}

void EntityRuntime::remove_tag(int entity, const std::string& tag) {
    EntityRecord* e = find_entity(entity);
    if (e && e->tags.erase(tag) != 0) unindex_tag(entity, tag);
}

// For a record whose tags were filled in as a whole instead of through add_tag; its id must
// already be set.
void EntityRuntime::index_tags(const EntityRecord& entity) {
    for (const std::string& tag : entity.tags) tag_index[tag].insert(entity.id);
}

// Touches only the index and leaves the record's own tag set alone, which is why walking that set
// here is valid.
void EntityRuntime::unindex_tags(const EntityRecord& entity) {
    for (const std::string& tag : entity.tags) unindex_tag(entity.id, tag);
}

// A tag without carriers is dropped from the index, so the map does not grow with tags no longer
// used.
void EntityRuntime::unindex_tag(int entity, const std::string& tag) {
    const auto it = tag_index.find(tag);
    if (it == tag_index.end()) return;
    it->second.erase(entity);
    if (it->second.empty()) tag_index.erase(it);
}

// The tags come out sorted, not in the order they were added, because they are kept in a set.
std::string EntityRuntime::get_tags(int entity) {
    std::string out;
    const EntityRecord* e = find_entity(entity);
    if (!e) return out;
    for (const std::string& tag : e->tags) {
        if (!out.empty()) out += ",";
        out += tag;
    }
    return out;
}

// 0 stands for both no parent and no such entity.
int EntityRuntime::get_parent(int entity) {
    const EntityRecord* e = find_entity(entity);
    return e ? e->parent : 0;
}

// ---- forwards to the host ----

void EntityRuntime::rebuild_physics_bodies(int entity) {
    // Like the other void forwards below, this does nothing when the host has not set the
    // callback.
    if (callbacks.rebuild_physics_bodies) callbacks.rebuild_physics_bodies(entity);
}

void EntityRuntime::shoot_projectile(int shooter, double x, double y, double target_x, double target_y, int projectile,
                                     bool send_message) {
    if (callbacks.shoot_projectile)
        callbacks.shoot_projectile(shooter, x, y, target_x, target_y, projectile, send_message);
}

void EntityRuntime::play_sound(const std::string& bank, const std::string& event, double x, double y) {
    if (callbacks.play_sound_at) callbacks.play_sound_at(bank, event, x, y);
}

void EntityRuntime::remove_joints_in_box(double x0, double y0, double x1, double y1) {
    if (callbacks.remove_joints_in_box) callbacks.remove_joints_in_box(x0, y0, x1, y1);
}

// The position is accepted for the interface but dropped; the host receives only the strength.
void EntityRuntime::screenshake(double strength, double, double) {
    if (callbacks.screenshake) callbacks.screenshake(strength);
}

void EntityRuntime::convert_material_everywhere(int from, int to) {
    if (callbacks.convert_material_everywhere) callbacks.convert_material_everywhere(from, to);
}

void EntityRuntime::play_entity_sound(int entity, const std::string& event) {
    if (callbacks.play_entity_sound) callbacks.play_entity_sound(entity, event);
}

void EntityRuntime::play_entity_sound_loop(int entity, const std::string& event, double a, double b) {
    if (callbacks.play_entity_sound_loop) callbacks.play_entity_sound_loop(entity, event, a, b);
}

void EntityRuntime::inflict_damage(int entity, double amount, const std::string& damage_type,
                                   const std::string& description, const std::string& ragdoll_fx, double impulse_x,
                                   double impulse_y, int responsible, double x, double y, double knockback) {
    if (callbacks.inflict_damage)
        callbacks.inflict_damage(entity, amount, damage_type, description, ragdoll_fx, impulse_x, impulse_y,
                                 responsible, x, y, knockback);
}

std::string EntityRuntime::biome_name_at(double x, double y) {
    return callbacks.biome_name_at ? callbacks.biome_name_at(x, y) : std::string("_EMPTY_");
}

// Without a host callback the four outputs keep the caller's values, so check the result before
// using them.
bool EntityRuntime::camera_bounds(double& x, double& y, double& w, double& h) {
    if (!callbacks.camera_bounds) return false;
    callbacks.camera_bounds(x, y, w, h);
    return true;
}

void EntityRuntime::apply_force(int entity, double fx, double fy) {
    if (callbacks.apply_force) callbacks.apply_force(entity, fx, fy);
}

std::vector<IEntityWorld::BodyInfo> EntityRuntime::bodies_in_box(double x0, double y0, double x1, double y1) {
    return callbacks.bodies_in_box ? callbacks.bodies_in_box(x0, y0, x1, y1) : std::vector<BodyInfo>{};
}

void EntityRuntime::push_entity_bodies(int entity, double fx, double fy) {
    if (callbacks.push_entity_bodies) callbacks.push_entity_bodies(entity, fx, fy);
}

// ---- shared field readers ----

float EntityRuntime::component_float_field(int component, const std::string& field) {
    ComponentRecord* c = find_component(component);
    return c ? static_cast<float>(std::atof(c->fields[field].c_str())) : 0.0f;
}

// The fallback covers only an absent component or field. A field that is present but empty reads
// as 0, unlike in component_text_or, where empty text also takes the default.
double EntityRuntime::component_number_or(int component, const std::string& field, double fallback) {
    const ComponentRecord* c = find_component(component);
    if (!c) return fallback;
    auto it = c->fields.find(field);
    return it == c->fields.end() ? fallback : std::atof(it->second.c_str());
}

std::string EntityRuntime::component_text_or(int component, const std::string& field, const std::string& default_text) {
    const ComponentRecord* c = find_component(component);
    if (!c) return default_text;
    auto it = c->fields.find(field);
    return it == c->fields.end() || it->second.empty() ? default_text : it->second;
}

// Looks at the entity's own components only; its children are not visited.
bool EntityRuntime::lua_tree_has_field(const EntityRecord& entity, const std::string& field) {
    for (int id : entity.components) {
        const ComponentRecord* c = find_component(id);
        if (!c || c->type != "LuaComponent" || !c->enabled) continue;
        auto it = c->fields.find(field);
        if (it != c->fields.end() && !it->second.empty()) return true;
    }
    return false;
}

// Killing takes precedence when both flags are set, and with neither nothing happens.
void EntityRuntime::finish_trigger(bool destroy, int entity, bool remove, int component) {
    if (destroy)
        kill_entity(entity);
    else if (remove)
        remove_component(component);
}

// A missing archive or an unreadable file counts as no match.
bool EntityRuntime::content_digest_matches(const std::string& path, uint64_t expected) {
    std::vector<uint8_t> bytes;
    if (!wak || !wak->read(path, bytes)) return false;
    uint64_t h = kFnvOffsetBasis;
    for (uint8_t b : bytes) {
        // Skipped so that a file hashes the same with CRLF as with LF line endings.
        if (b == 13) continue;
        h ^= b;
        h *= kFnvPrime;
    }
    return h == expected;
}

// ---- on-screen messages ----

void EntityRuntime::print_message(const std::string& title, const std::string& description, int important) {
    // The texts are resolved now, not when take_messages collects them. Any non-zero value marks
    // the message as important.
    messages.push_back(OnScreenMessage{display_text_for_key(title), display_text_for_key(description), important != 0});
}

}  // namespace kr
