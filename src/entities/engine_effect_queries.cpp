// What the engine core asks of the script-side world each tick: the active
// game effects, the entities that see damage before it lands, and herd ids.
#include <cstdlib>

#include "entities/entity_runtime.h"
#include "lua/genome_relations.h"

namespace kr {

namespace {
// Bounds the climb through the parents, so even a loop in the hierarchy would end.
constexpr int kMaxListenerAncestors = 64;
}

std::vector<ActiveGameEffect> EntityRuntime::collect_game_effects() {
    static const std::string kType = "GameEffectComponent";
    std::vector<ActiveGameEffect> out;
    const auto holders = type_index.find(kType);
    if (holders == type_index.end()) return out;
    // One lookup of each carrier and of each of its effects: the rows are read every tick by several steps.
    for (const auto& [carrier, count] : holders->second) {
        const EntityRecord* e = find_entity(carrier);
        if (!e || !e->alive) continue;
        const auto effects = e->components_by_type.find(kType);
        if (effects == e->components_by_type.end()) continue;
        // An effect on a child entity acts on its parent: carrier 12 under parent 5 reports 5,
        // while a carrier without a parent reports itself.
        const int target = e->parent != 0 ? e->parent : carrier;
        for (int id : effects->second) {
            ComponentRecord* c = find_component(id);
            if (!c || !c->enabled) continue;
            // Reading a missing field this way adds it as empty text, so an absent
            // disable_movement reads as false and an absent herd id as 0.
            out.push_back(ActiveGameEffect{target, id, c->fields["effect"], c->fields["disable_movement"] == "1",
                                           std::atoi(c->fields["mCasterHerdId"].c_str())});
        }
    }
    return out;
}

// Returns the entities holding a handler together with their living ancestors, because
// run_damage_about_to_be_received also asks the descendants of the entity that is hit.
std::set<int> EntityRuntime::damage_about_to_be_received_listeners() {
    static const std::string kField = "script_damage_about_to_be_received";
    std::set<int> out;
    std::vector<int> ids;
    for (int listener : entities_with_field_value("LuaComponent", kField, std::nullopt)) {
        get_components(ids, listener, "LuaComponent", "", false);
        for (int id : ids) {
            const ComponentRecord* c = find_component(id);
            auto it = c->fields.find(kField);
            // The query sets no particular value, so components that lack the field or leave it
            // empty are dropped here.
            if (it == c->fields.end() || it->second.empty()) continue;
            int at = c->entity;
            for (int step = 0; step < kMaxListenerAncestors && at != 0; ++step) {
                const EntityRecord* e = find_entity(at);
                // A dead entity ends the climb, so ancestors above it are not added through this
                // listener.
                if (!e || !e->alive) break;
                out.insert(at);
                at = e->parent;
            }
        }
    }
    return out;
}

// Gives -2 when the entity or its genome is missing; an empty herd name is looked up as "-1"
// instead.
int EntityRuntime::herd_id_of(int entity) {
    if (!find_entity(entity)) return -2;
    const std::vector<int> genomes = get_components(entity, "GenomeDataComponent", "", true);
    if (genomes.empty()) return -2;
    const std::string& herd = find_component(genomes.front())->fields["herd_id"];
    return herd_id_from_name(herd.empty() ? "-1" : herd);
}

int EntityRuntime::herd_relation(int a, int b) {
    const int herd_a = herd_id_of(a);
    const int herd_b = herd_id_of(b);
    if (herd_a == -2 || herd_b == -2) return 0;
    // The kr:: prefix is needed: without it the name would mean this member function, which would
    // call itself.
    return kr::herd_relation(herd_a, herd_b);
}

}  // namespace kr
