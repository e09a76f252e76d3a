#pragma once
// Polymorph effects: POLYMORPH, POLYMORPH_RANDOM, POLYMORPH_UNSTABLE and
// POLYMORPH_CESSATION turn an entity into another at the same place. A
// creature is hidden (components off, GPU slot freed) under a new body that
// carries the effect entity, and comes back where the body stood when the
// effect runs out. The player's body takes over GPU slot 0 instead, its own
// record kept in the player's polymorph record until the end.
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "entities/entity_state.h"

namespace kr {

class EntityRuntime;
class Wak;
struct ComponentRecord;
struct GpuSlots;

struct PolymorphedCreature {
    int creature = 0;
    int creature_slot = -1;               // its GPU slot at the polymorph
    std::vector<int> disabled_components;  // switched off, in that order
};

// The player's polymorph.
struct PlayerPolymorph {
    bool active = false;  // the player is polymorphed
    int body = 0;
    int player = 0;
    int effect_component = 0;
    int body_slot = -1;       // the body's own slot, released while it lives in slot 0
    int next_shot_frame = 0;  // the polymorphed attack's next shot
    EntityState saved_record;  // the player's slot-0 record at the polymorph
    std::vector<int> disabled_components;
};

struct PolymorphState {
    std::map<int, PolymorphedCreature> polymorphed_creatures;  // by the effect's component
    PlayerPolymorph player;
    std::mt19937 rng{1592614637u};  // polymorph_rng
};

// What the polymorph reaches; the engine core binds each member to its live state.
struct PolymorphTarget {
    GpuSlots& slots;  // host copy, kill marks, body images, slot entities, entity world, control block
    PolymorphState& state;
    const Wak* archive = nullptr;        // the polymorph lists; null: no random target
    std::mt19937* shared_rng = nullptr;  // the engine's shared generator, for the random target
    float* player_max_hp = nullptr;      // the engine core's maximum hit points; null: not kept
    bool log = false;                    // KR_SCRIPTLOG
};

// The first component of the type on the entity, disabled ones included; null for none.
ComponentRecord* first_component_of_type(EntityRuntime& world, int entity, const std::string& type);

// Loads data/entities/misc/effect_<name in lower case>.xml as a child with its effects' frames set.
void add_game_effect(EntityRuntime& world, int entity, const std::string& effect, int frames);

// The body images of slot a move to b and those of b to a, each changed record uploaded (64 bytes).
void swap_body_image_slots(GpuSlots& slots, int a, int b);

// One pass over the world's polymorph effects, each looked at once.
void update_polymorph_effects(PolymorphTarget& t);

// The end of a polymorph effect whose frames ran out (the runtime's end_polymorph).
void end_creature_polymorph(PolymorphTarget& t, int effect_entity, int effect_component);

// Every entry whose component lost its owner or whose owner died: the hidden creature killed, the entry gone.
void sweep_polymorphed_creatures(PolymorphTarget& t);

// The player's body takes over slot 0; false when the spawn failed or the body has no usable slot.
bool polymorph_entity(PolymorphTarget& t, int player, int effect_entity, int effect_component,
                      const std::string& effect, const std::string& target_file, double x, double y);

// Back to the player in slot 0; nothing unless a polymorph is active.
void end_player_polymorph(PolymorphTarget& t, bool body_died);

// While the player is polymorphed: ends it (body died) when the body is gone, slot 0's hit points are at or
// below 0, or the effect's owner died.
void check_player_polymorph(PolymorphTarget& t);

}  // namespace kr
