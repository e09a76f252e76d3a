#pragma once
// What the creature sections read of their entities, with defaults: GPU
// slots, first components, template and limb values, and genome data.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entities/field_readers.h"

namespace kr {

class EntityRuntime;
class EntityDefCache;
struct EntityDef;

struct GenomeInfo {
    float food_chain_rank = 0;
    bool is_predator = false;
    bool friend_thundermage = false;
    bool friend_firemage = false;
    bool has_genome = false;
};

// 0 for the player; the entity's slot when it is 0..4095; -1 otherwise, also
// for an id that names no entity.
int gpu_slot_of_entity(EntityRuntime& world, int player, int entity);
// The fields of the entity's first enabled component of the type, to read or to write in place (without a
// change notice); null without one.
FieldMap* first_component_fields(EntityRuntime& world, int entity, std::string_view type);
// The field's number; the default when the map is null or the field missing or empty.
double limb_param(const FieldMap* fields, std::string_view name, double def_value);
// The field of the template's first component of the type as a number when
// present and not empty, else the default.
double template_param(const EntityDef* def, std::string_view type, std::string_view field, double def_value);
// The length of the first IKLimbComponent of the limb file at the index; 40
// when the file, the component or the value is missing.
float ik_limb_length(EntityDefCache& defs, const std::vector<std::string>& limb_files, size_t index);
// From the entity's first GenomeDataComponent, enabled or not; a friend of
// thunder or fire mages also by a FRIEND_THUNDERMAGE or FRIEND_FIREMAGE game
// effect on the entity or its children.
GenomeInfo read_genome_data(EntityRuntime& world, int entity);
// Stores a per-slot kind byte (the loose ground's debris marks); other slots are left alone.
void set_slot_kind_byte(std::vector<uint8_t>& table, int slot, uint8_t value);

}  // namespace kr
