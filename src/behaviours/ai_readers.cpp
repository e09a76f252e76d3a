/*
 * Turns loosely typed entity data into plain values with fallbacks. Live entities are read through
 * the world's component records, templates through their parsed attributes, and in both cases a
 * missing piece yields a neutral result instead of an error. Template reads all pass through
 * first_def and def_number, so a null template, an absent component and an empty field end in the
 * same default.
 */
#include "behaviours/ai_readers.h"

#include "entities/entity_def.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"

namespace kr {

namespace {

constexpr float kDefaultLimbLength = 40.0f;

// Components are tried in the template's own order and the first of the type decides, even if a
// later one has the field that is wanted.
const ComponentDef* first_def(const EntityDef* def, std::string_view type) {
    if (!def) return nullptr;
    for (const ComponentDef& c : def->components)
        if (c.type == type) return &c;
    return nullptr;
}

// The field's atof value when present and not empty.
bool def_number(const ComponentDef* c, std::string_view field, double& out) {
    if (!c) return false;
    auto it = c->attrs.find(std::string(field));
    if (it == c->attrs.end() || it->second.empty()) return false;
    // Text that is not a number still counts as present: "abc" gives 0 and true, so the caller
    // gets 0 and not its default.
    out = std::atof(it->second.c_str());
    return true;
}

bool friend_of(EntityRuntime& world, int entity, const FieldMap& fields, const char* field, const char* effect) {
    // The field is tested first, so the game effects are searched only when it reads 0.
    return field_number_or(fields, field, 0) != 0 || !world.game_effects_of(entity, effect).empty();
}

}  // namespace

int gpu_slot_of_entity(EntityRuntime& world, int player, int entity) {
    if (entity == player) return 0;
    const EntityRecord* e = world.find_entity(entity);
    if (!e || e->gpu_slot < 0 || e->gpu_slot >= int(kEntitySlots)) return -1;
    return e->gpu_slot;
}

// The pointer leads into the component's own record, so it must not be kept past the removal of
// that component.
FieldMap* first_component_fields(EntityRuntime& world, int entity, std::string_view type) {
    for (int id : world.get_components(entity, type, "", false))
        if (ComponentRecord* c = world.find_component(id)) return &c->fields;
    return nullptr;
}

double limb_param(const FieldMap* fields, std::string_view name, double def_value) {
    return fields ? field_number_or(*fields, name, def_value) : def_value;
}

double template_param(const EntityDef* def, std::string_view type, std::string_view field, double def_value) {
    double v;
    return def_number(first_def(def, type), field, v) ? v : def_value;
}

float ik_limb_length(EntityDefCache& defs, const std::vector<std::string>& limb_files, size_t index) {
    if (index >= limb_files.size()) return kDefaultLimbLength;
    double v;
    return def_number(first_def(defs.get(limb_files[index]), "IKLimbComponent"), "length", v) ? float(v)
                                                                                             : kDefaultLimbLength;
}

GenomeInfo read_genome_data(EntityRuntime& world, int entity) {
    GenomeInfo g;
    const std::vector<int> ids = world.get_components(entity, "GenomeDataComponent", "", true);
    const ComponentRecord* c = ids.empty() ? nullptr : world.find_component(ids.front());
    if (!c) return g;
    // Set apart from the values, because a rank of 0 with no friends is also what an entity
    // without a genome returns.
    g.has_genome = true;
    g.food_chain_rank = float(field_number_or(c->fields, "food_chain_rank", 0));
    g.is_predator = field_number_or(c->fields, "is_predator", 0) != 0;
    g.friend_thundermage = friend_of(world, entity, c->fields, "friend_thundermage", "FRIEND_THUNDERMAGE");
    g.friend_firemage = friend_of(world, entity, c->fields, "friend_firemage", "FRIEND_FIREMAGE");
    return g;
}

void set_slot_kind_byte(std::vector<uint8_t>& table, int slot, uint8_t value) {
    // The sign is tested before the cast, since -1 from gpu_slot_of_entity would become a huge
    // index. An empty table takes no write.
    if (slot >= 0 && size_t(slot) < table.size()) table[size_t(slot)] = value;
}

}  // namespace kr
