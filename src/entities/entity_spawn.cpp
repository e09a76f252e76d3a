// Spawning entities from their XML definitions, and the loaders built on it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "data/wak.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "entities/runtime_routines.h"
#include "entities/value_text.h"

namespace kr {

namespace {

// The load-entities count draws from a seed of its own.
uint32_t load_entities_seed = 19088743u;

// The record is not const because operator[] adds a missing field as empty text. A missing
// execute_on_added thus counts as due, and just an exact "0" prevents the run.
bool added_script_due(ComponentRecord& c) {
    return c.type == "LuaComponent" && c.enabled && !c.fields["script_source_file"].empty() &&
           c.fields["execute_on_added"] != "0";
}

}  // namespace

// Builds the record, its components, the extras, start velocity, added scripts, loaders, ability
// cards and children, in that order. A forced_id of 1 or more builds under that id, replacing its
// holder, and skips start velocity, loaders and the entity's own host notice. An unknown file
// returns 0, unless an id is forced: then an entity without a definition is made.
int EntityRuntime::spawn_from_xml(const std::string& file, double x, double y, int forced_id, bool notify_host,
                                  const std::vector<ComponentDef>* extra) {
    const EntityDef* def = defs.get(file);
    if (!def && forced_id == 0) return 0;

    const int id = forced_id >= 1 ? forced_id : next_entity_id++;
    // Keeps later ids above a forced one: forcing 50 while the next id is 12 makes the next id 51.
    next_entity_id = std::max(next_entity_id, id + 1);

    EntityRecord rec;
    rec.id = id;
    rec.filename = file;
    rec.x = x;
    rec.y = y;
    rec.birth_frame = frame_counter;
    if (def) {
        rec.name = def->name;
        for (std::string& tag : split_text(def->tags, ',')) rec.tags.insert(std::move(tag));
    }
    if (EntityRecord* old = find_entity(id)) {
        // Runs over a copy of the list, so that destroying components may change the record's own
        // list meanwhile.
        for (int cid : std::vector<int>(old->components)) destroy_component(cid);
        unindex_tags(*old);
    }
    // Tags are indexed before the move on the next line empties rec, and after the old holder's
    // tags have left the index.
    index_tags(rec);
    // The record must be stored before any component is made, since create_component receives just
    // the id.
    entities[id] = std::move(rec);
    if (spawn_log) spawn_log->push_back(id);

    bool item_mark = false;
    if (def) {
        for (const ComponentDef& cd : def->components) {
            std::map<std::string, std::string> fields = cd.attrs;
            // The spawn position overrides whatever the definition gives for these two fields.
            if (cd.type == "PositionSeedComponent") {
                fields["pos_x"] = number_to_text(x);
                fields["pos_y"] = number_to_text(y);
            }
            create_component(id, cd.type, std::move(fields));
            if (cd.type == "ItemComponent") item_mark = true;
        }
    }
    if (extra) {
        entities[id].extra_components = *extra;
        std::vector<int> found;
        for (const ComponentDef& cd : *extra) {
            // A leading '=' means "change, don't add": "=ItemComponent" writes its attributes over
            // the first ItemComponent found, leaving its other fields alone, and creates one if
            // there is none.
            if (!cd.type.empty() && cd.type[0] == '=') {
                const std::string type = cd.type.substr(1);
                get_components(found, id, type, "", true);
                if (found.empty()) {
                    create_component(id, type, cd.attrs);
                } else {
                    ComponentRecord& target = components.at(found.front());
                    for (const auto& [k, v] : cd.attrs) target.fields[k] = v;
                }
            } else if (cd.type != "SpriteReplace") {
                create_component(id, cd.type, cd.attrs);
                if (cd.type == "ItemComponent") item_mark = true;
            }
        }
    }

    std::vector<int> ids;
    if (forced_id == 0) {
        get_components(ids, id, "SetStartVelocityComponent", "", false);
        for (int sv : ids) {
            std::vector<int> velocities;
            get_components(velocities, id, "VelocityComponent", "", false);
            if (!velocities.empty()) {
                // The angle is drawn before the speed, two draws for each component handled.
                // Changing the number or order of draws shifts the results of everything that uses
                // the generator later.
                const float r1 = runtime_lcg_unit();
                const float amax = component_float_field(sv, "randomize_angle.max");
                const float amin = component_float_field(sv, "randomize_angle.min");
                const float angle = random_between(amin, amax, r1);
                const float r2 = runtime_lcg_unit();
                const float smax = component_float_field(sv, "randomize_speed.max");
                const float smin = component_float_field(sv, "randomize_speed.min");
                const float speed = random_between(smin, smax, r2);
                // The angle is in radians. With velocity.x 20, angle 0 and speed 100, vx is 20 + 1
                // * 100 = 120 and vy stays at velocity.y.
                const float vx = component_float_field(sv, "velocity.x") + static_cast<float>(std::cos(angle)) * speed;
                const float vy = component_float_field(sv, "velocity.y") + static_cast<float>(std::sin(angle)) * speed;
                // The sum does not include the old mVelocity, so with several start components the
                // last one decides.
                ComponentRecord& v = components.at(velocities.front());
                v.fields["mVelocity.x"] = number_to_text(vx);
                v.fields["mVelocity.y"] = number_to_text(vy);
            }
            // The component goes once it has been handled, even if there was no velocity to set.
            remove_component(sv);
        }
    }

    // A forced id runs its added scripts just when the entity was marked as an item above.
    if ((forced_id == 0 || item_mark) && !suppress_added_scripts) {
        std::vector<int> added;
        // The due components are gathered as ids before any script runs, because a script may add
        // or remove components and upset a loop over the live list.
        if (EntityRecord* e = find_entity(id))
            for (int cid : e->components)
                if (ComponentRecord* c = find_component(cid); c && added_script_due(*c)) added.push_back(cid);
        double dx = 0, dy = 0;
        if (callbacks.image_size && !added.empty()) {
            std::vector<int> bodies, shapes;
            get_components(bodies, id, "PhysicsBodyComponent", "", true);
            get_components(shapes, id, "PhysicsImageShapeComponent", "", true);
            if (!bodies.empty() && !shapes.empty()) {
                ComponentRecord& shape = components.at(shapes.front());
                int w = 0, h = 0;
                if (shape.fields["centered"] == "1" && callbacks.image_size(shape.fields["image_file"], w, h)) {
                    // While the scripts run, the entity stands at the corner of its centred image:
                    // a 20 by 10 image shifts it by -10 and -5.
                    dx = -w * 0.5;
                    dy = -h * 0.5;
                }
            }
        }
        if (EntityRecord* e = find_entity(id)) {
            e->x += dx;
            e->y += dy;
        }
        for (int cid : added) {
            ComponentRecord* c = find_component(cid);
            if (!c) continue;  // an earlier script removed it
            c->fields["_added_ran"] = "1";
            // Copied before the run, since the log below needs the name even if the script removes
            // its own component.
            const std::string script = c->fields["script_source_file"];
            run_added_script(id, cid);
            if (entity_switches().wand_debug && file.find("wand") != std::string::npos)
                std::printf("spawn %s (id %d forced %d): ran %s, errors %zu%c", file.c_str(), id, forced_id,
                            script.c_str(), script_errors.size(), '\n');
        }
        // The shift is subtracted rather than the old position restored, so a move made by a
        // script survives. The entity is looked up again because a script may have removed it.
        if (EntityRecord* e = find_entity(id)) {
            e->x -= dx;
            e->y -= dy;
        }
    }

    if (forced_id == 0) {
        get_components(ids, id, "LoadEntitiesComponent", "", false);
        for (int le : ids) {
            ComponentRecord* c = find_component(le);
            if (!c) continue;
            const int t = std::atoi(c->fields["timeout_frames"].c_str());
            // A missing or unreadable timeout parses as 0 and fires at once. Otherwise the trigger
            // is an absolute frame: 30 at frame 100 gives 130.
            if (t < 1)
                fire_load_entities(id, le, notify_host);
            else
                c->fields["mTimerTriggerFrame"] = std::to_string(frame_counter + t);
        }
        if (callbacks.ignite_at) {
            get_components(ids, id, "ElectricityComponent", "", true);
            for (int ec : ids) {
                ComponentRecord* c = find_component(ec);
                if (c && c->fields["hack_is_set_fire"] == "1") callbacks.ignite_at(x, y);
            }
        }
    }

    // Not limited to fresh ids, so forced entities get their cards too. Each card is itself
    // spawned through this function.
    get_components(ids, id, "AbilityComponent", "", true);
    for (int ab : ids) {
        ComponentRecord* c = find_component(ab);
        if (!c) continue;
        for (const std::string& action : split_text(c->fields["add_these_child_actions"], ','))
            add_gun_action(id, action, false);
    }

    // A script or a loader that fired above may already have killed the entity, and then no
    // children are made.
    if (def && is_alive(id)) {
        for (const ChildDef& child : def->children) {
            if (child.name == "inventory_quick" || child.name == "inventory_full") continue;
            // Spawned without a host notice, which follows below once the parent and offset are in
            // place.
            const int c = spawn_from_xml(child.key, x + child.x, y + child.y, 0, false, nullptr);
            if (c == 0) continue;
            double ox = child.x, oy = child.y;
            std::vector<int> inherit;
            get_components(inherit, c, "InheritTransformComponent", "", true);
            for (int it : inherit) {
                for (const auto& [name, value] : components.at(it).fields) {
                    // Matches by ending, so a prefixed name such as "Transform.position.x" counts;
                    // it replaces the offset from the child definition.
                    if (name.ends_with("position.x")) ox = std::atof(value.c_str());
                    if (name.ends_with("position.y")) oy = std::atof(value.c_str());
                }
            }
            if (EntityRecord* ce = find_entity(c)) {
                ce->parent = id;
                ce->follows_parent = true;
                ce->spawned_as_child = true;
                ce->offset_x = ox;
                ce->offset_y = oy;
                // Moves the child from its spawn point to the final offset, which may differ after
                // an inherited transform.
                ce->x = x + ox;
                ce->y = y + oy;
            }
            if (notify_host && callbacks.on_entity_spawned && is_alive(c)) callbacks.on_entity_spawned(c);
        }
    }

    // The parent is announced after its children.
    if (forced_id == 0 && notify_host && callbacks.on_entity_spawned && is_alive(id)) callbacks.on_entity_spawned(id);
    return id;
}

// Picks a count between the limits, spawns that many at the owner's position and then kills the
// owner unless kill_entity is "0". A missing kill_entity therefore means the owner dies.
void EntityRuntime::fire_load_entities(int entity, int component, bool notify_host) {
    ComponentRecord* c = find_component(component);
    if (!c || !is_alive(entity)) return;
    const std::string file = c->fields["entity_file"];
    auto text_or_one = [&](const char* key) {
        auto it = c->fields.find(key);
        return it == c->fields.end() ? std::string("1") : it->second;
    };
    const int cmin = std::max(0, truncate_to_int(std::atof(text_or_one("count.min").c_str())));
    // The upper limit is raised to the lower one if smaller, so the range below is at least 1 and
    // the modulo cannot divide by zero.
    const int cmax = std::max(cmin, truncate_to_int(std::atof(text_or_one("count.max").c_str())));
    load_entities_seed = load_entities_seed * 214013u + 2531011u;
    const uint32_t range = uint32_t(cmax) - uint32_t(cmin) + 1u;
    // Uses 15 bits of the seed. With limits 2 and 4 the range is 3, and a draw of 7 gives 2 + 7 %
    // 3 = 3.
    const int n = cmin + static_cast<int>(((load_entities_seed >> 16) & 0x7fff) % range);
    const bool keep = c->fields["kill_entity"] == "0";
    const EntityRecord* owner = find_entity(entity);
    // The position, like the file and keep, is copied before the loop, because spawning changes
    // the tables these pointers lead into.
    const double x = owner->x, y = owner->y;
    for (int i = 0; i < n && !file.empty(); ++i) spawn_from_xml(file, x, y, 0, notify_host, nullptr);
    if (!keep) kill_entity(entity);
}

int EntityRuntime::load_entity(const std::string& file, double x, double y) {
    return spawn_from_xml(file, x, y, 0, true, nullptr);
}

int EntityRuntime::load_entity_with(const std::string& file, double x, double y,
                                    const std::vector<ComponentDef>& extra) {
    return spawn_from_xml(file, x, y, 0, true, &extra);
}

int EntityRuntime::load_entity_as_child(int entity, const std::string& file) {
    const EntityRecord* e = find_entity(entity);
    if (!e) return 0;
    // The host is told of the child during this call, before add_child links it.
    const int child = spawn_from_xml(file, e->x, e->y, 0, true, nullptr);
    if (child != 0) add_child(entity, child);
    return child;
}

// Adds just the components of a definition; its name, tags and children are not applied. All are
// created before any script runs, so the first script already finds the whole set.
void EntityRuntime::load_to_entity(const std::string& file, int entity) {
    const EntityDef* def = defs.get(file);
    if (!def || !find_entity(entity)) return;
    std::vector<int> created;
    for (const ComponentDef& cd : def->components)
        if (const int id = create_component(entity, cd.type, cd.attrs)) created.push_back(id);
    for (int id : created) {
        ComponentRecord* c = find_component(id);
        if (c && added_script_due(*c)) run_added_script(entity, id);
    }
}

std::string EntityRuntime::definition_tags(const std::string& file) {
    const EntityDef* def = defs.get(file);
    return def ? def->tags : std::string();
}

// ---- spell cards ----

int EntityRuntime::add_gun_action(int wand, const std::string& action_id, bool permanent) {
    const int card = spawn_from_xml("data/entities/misc/custom_cards/action.xml", 0, 0, 0, false, nullptr);
    if (card == 0) return 0;
    std::vector<int> actions;
    get_components(actions, card, "ItemActionComponent", "", true);
    // Reuses the card's own action component if it has one, so a second is not added.
    const int action = actions.empty() ? add_component(card, "ItemActionComponent", {}) : actions.front();
    std::string upper = action_id;
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    LVal text;
    text.type = 3;
    text.str_value = upper;
    set_component_value(action, "action_id", text);
    if (permanent) {
        text.str_value = "1";
        set_component_value(action, "permanently_attached", text);
    }
    set_name(card, upper);
    if (EntityRecord* c = find_entity(card)) c->parent = wand;
    // Permanent cards take no slot, which matches place_card_in_wand leaving them out of its
    // count.
    if (!permanent) place_card_in_wand(wand, card);
    return card;
}

// Gives the card the lowest slot not used by the wand's other cards: with 0, 1 and 3 taken it gets
// 2. Nothing happens unless the card has an action component and the wand an ability component.
void EntityRuntime::place_card_in_wand(int wand, int card) {
    std::vector<int> ids;
    get_components(ids, card, "ItemActionComponent", "", true);
    if (ids.empty()) return;
    get_components(ids, wand, "AbilityComponent", "", true);
    if (ids.empty()) return;
    std::set<int> used;
    for (int child : get_children(wand)) {
        // The card may already be a child of the wand, and its old slot must not block itself.
        if (child == card) continue;
        std::vector<int> actions, items;
        get_components(actions, child, "ItemActionComponent", "", true);
        if (actions.empty()) continue;
        get_components(items, child, "ItemComponent", "", true);
        bool fixed = false;
        // The permanent flag may sit on either the action or the item component; one of them is
        // enough.
        for (int id : actions) fixed = (components.at(id).fields["permanently_attached"] == "1") || fixed;
        for (int id : items) fixed = (components.at(id).fields["permanently_attached"] == "1") || fixed;
        if (fixed) continue;
        for (int id : items) {
            const std::string& slot = components.at(id).fields["inventory_slot.x"];
            if (!slot.empty()) used.insert(std::atoi(slot.c_str()));
        }
    }
    int slot = 0;
    while (used.count(slot)) ++slot;
    get_components(ids, card, "ItemComponent", "", true);
    for (int id : ids) {
        ComponentRecord& item = components.at(id);
        item.fields["inventory_slot.x"] = std::to_string(slot);
        item.fields["inventory_slot.y"] = "0";
    }
}

// ---- game effects ----

std::vector<int> EntityRuntime::game_effects_of(int entity, const std::string& effect) {
    std::vector<int> out;
    std::vector<int> holders{entity};
    for (int child : get_children(entity)) holders.push_back(child);
    for (int holder : holders) {
        const EntityRecord* e = find_entity(holder);
        if (!e || !e->alive) continue;
        for (int id : e->components) {
            ComponentRecord* c = find_component(id);
            if (!c || c->type != "GameEffectComponent" || !c->enabled) continue;
            if (effect.empty() || c->fields["effect"] == effect) out.push_back(id);
        }
    }
    return out;
}

// Returns the effect's component id and reports the entity holding it through effect_entity.
// Unless always_new is set, an effect already present is reused.
int EntityRuntime::load_game_effect(int entity, const std::string& effect, bool always_new, int* effect_entity) {
    int ignored = 0;
    if (!effect_entity) effect_entity = &ignored;
    *effect_entity = 0;
    if (!always_new) {
        const std::vector<int> found = game_effects_of(entity, effect);
        if (!found.empty()) {
            *effect_entity = components.at(found.front()).entity;
            return found.front();
        }
    }
    const EntityRecord* e = find_entity(entity);
    if (!e) return 0;
    const double x = e->x, y = e->y;
    // An effect named "ON_FIRE" leads to effect_on_fire.xml.
    std::string path = "data/entities/misc/effect_" + lower_ascii(effect) + ".xml";
    int holder = 0;
    if (wak && wak->exists(path)) holder = spawn_from_xml(path, x, y, 0, true, nullptr);
    // Without a usable file, a bare entity with a single effect component takes its place.
    if (holder == 0) {
        holder = next_entity_id++;
        EntityRecord& bare = entities[holder];
        unindex_tags(bare);
        bare = EntityRecord{};
        bare.id = holder;
        bare.x = x;
        bare.y = y;
        bare.birth_frame = frame_counter;
        create_component(holder, "GameEffectComponent", {{"effect", effect}, {"frames", "-1"}});
    }
    add_child(entity, holder);
    *effect_entity = holder;
    // The holder is searched by effect name, so a file that carries another effect returns 0
    // although effect_entity is set.
    const std::vector<int> found = game_effects_of(holder, effect);
    return found.empty() ? 0 : found.front();
}

}  // namespace kr
