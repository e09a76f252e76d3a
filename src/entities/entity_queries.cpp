// Queries over the entity world and the field-value index behind them.
#include <cstdlib>

#include "entities/entity_runtime.h"
#include "entities/runtime_routines.h"

namespace kr {

namespace {

// An absent field matches no key. A key without a value accepts any non-empty text, while a key
// with a value needs exactly that text, so a key holding "" finds a field that is present but
// empty.
bool field_matches(const ComponentRecord& c, const FieldValueKey& key) {
    auto it = c.fields.find(key.field);
    if (it == c.fields.end()) return false;
    return key.value ? it->second == *key.value : !it->second.empty();
}

}  // namespace

// The ids are copied out, so a caller may create or destroy components while it walks the result.
std::vector<int> EntityRuntime::component_holders(const std::string& type) const {
    std::vector<int> out;
    const auto it = type_index.find(type);
    if (it == type_index.end()) return out;
    out.reserve(it->second.size());
    for (const auto& [entity, count] : it->second) out.push_back(entity);
    return out;
}

// The index maps each entity to a count, so an entity with three components of the type is listed
// once. Dead entities keep their counts until their components are destroyed, hence the test on
// each id.
std::vector<int> EntityRuntime::entities_with_component(const std::string& type) {
    std::vector<int> out;
    auto it = type_index.find(type);
    if (it == type_index.end()) return out;
    for (const auto& [entity, count] : it->second)
        if (is_alive(entity)) out.push_back(entity);
    return out;
}

// The first query for a key scans the holders of the type and stores the counts. Later queries
// reuse them, because index_field_value keeps existing keys current.
std::vector<int> EntityRuntime::entities_with_field_value(const std::string& type, const std::string& field,
                                                          std::optional<std::string> value) {
    FieldValueKey key{std::move(value), field, type};
    auto [entry, inserted] = field_value_index.try_emplace(key);
    // The new entry stays even when the type has no holders yet. Components created later are then
    // counted into it by index_field_value.
    if (inserted) {
        auto t = type_index.find(type);
        if (t != type_index.end()) {
            std::vector<int> ids;
            for (const auto& [entity, count] : t->second) {
                // Disabled components count too, so enabling or disabling one does not change the
                // entry. Fetching the ids this way also refreshes a stale lifetime text before its
                // fields are compared.
                get_components(ids, entity, type, "", true);
                for (int id : ids)
                    if (field_matches(components.at(id), key)) ++entry->second[entity];
            }
        }
    }
    std::vector<int> out;
    for (const auto& [entity, count] : entry->second)
        if (is_alive(entity)) out.push_back(entity);
    return out;
}

// Adjusts the counts by the text the component holds at the moment of the call. A caller changing
// a field must therefore count it out while the old text is still stored and count it in once the
// new text is there. An empty field name covers all keys of the type.
void EntityRuntime::index_field_value(ComponentRecord& component, int delta, std::string_view field) {
    if (field_value_index.empty()) return;
    // Keys are ordered by type first, so the component's keys form one run.
    FieldValueKey first{std::nullopt, field.empty() ? std::string() : std::string(field), component.type};
    // An absent value sorts first, so the search lands on the first key of the named field. With
    // an empty name it lands on the first key of the type.
    for (auto it = field_value_index.lower_bound(first);
         it != field_value_index.end() && it->first.type == component.type; ++it) {
        if (!field.empty() && it->first.field != field) break;
        if (!field_matches(component, it->first)) continue;
        std::map<int, int>& counts = it->second;
        if (delta > 0) {
            ++counts[component.entity];
        } else if (auto e = counts.find(component.entity); e != counts.end()) {
            // With two matching components the count goes from 2 to 1 and the entity stays listed;
            // the next removal erases it.
            if (--e->second <= 0) counts.erase(e);
        }
    }
}

std::vector<int> EntityRuntime::entities_with_file_matching(const std::string& text) {
    std::vector<int> out;
    for (const auto& [id, e] : entities)
        if (e.alive && e.filename.find(text) != std::string::npos) out.push_back(id);
    return out;
}

// The callback runs before the index is read, so entities it adds show up in this same result. It
// gets -1 where entities_in_radius passes a real radius. An empty tag selects all alive entities.
std::vector<int> EntityRuntime::entities_with_tag(const std::string& tag) {
    if (script_query_active && callbacks.materialize_projectile_twins)
        callbacks.materialize_projectile_twins(tag, 0, 0, -1);
    std::vector<int> out;
    if (tag.empty()) {
        for (const auto& [id, e] : entities)
            if (e.alive) out.push_back(id);
        return out;
    }
    const auto tagged = tag_index.find(tag);
    if (tagged == tag_index.end()) return out;
    for (int id : tagged->second)
        if (is_alive(id)) out.push_back(id);
    return out;
}

std::vector<int> EntityRuntime::entities_in_radius(double x, double y, double radius, const std::string& tag) {
    if (callbacks.materialize_projectile_twins && script_query_active)
        callbacks.materialize_projectile_twins(tag, x, y, radius);
    std::vector<int> out;
    // Comparing squares avoids the root, and the edge counts as inside: with radius 5 an offset of
    // (3, 4) gives 25 against 25 and is taken.
    const double r2 = radius * radius;
    const auto take = [&](int id, const EntityRecord& e) {
        const double dx = e.x - x, dy = e.y - y;
        if (e.alive && r2 >= dx * dx + dy * dy) out.push_back(id);
    };
    if (tag.empty()) {
        for (const auto& [id, e] : entities) take(id, e);
        return out;
    }
    const auto tagged = tag_index.find(tag);
    if (tagged == tag_index.end()) return out;
    for (int id : tagged->second)
        if (const EntityRecord* e = find_entity(id)) take(id, *e);
    return out;
}

// Slots left for loose cards: the deck capacity less one for each permanently attached card on the
// children. A capacity of 10 with two such cards gives 8, and the result is never below 0.
int EntityRuntime::wand_capacity(int wand) {
    int capacity = 0;
    std::vector<int> ids;
    get_components(ids, wand, "AbilityComponent", "", true);
    for (int id : ids)
        capacity = truncate_to_int(std::atof(components.at(id).fields["gun_config.deck_capacity"].c_str()));
    for (int child : get_children(wand)) {
        const EntityRecord* c = find_entity(child);
        auto list = c->components_by_type.find("ItemActionComponent");
        if (list == c->components_by_type.end()) continue;
        for (int id : std::vector<int>(list->second)) {
            ComponentRecord* card = find_component(id);
            if (card && card->fields["permanently_attached"] == "1") --capacity;
        }
    }
    return capacity < 0 ? 0 : capacity;
}

}  // namespace kr
