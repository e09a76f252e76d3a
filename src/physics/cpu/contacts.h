#pragma once
// The contact layer: contacts for new broad-phase pairs, their manifold
// updates with impulses carried over by feature id, filtering and destruction.
#include <cstdint>

#include "physics/cpu/listeners.h"

namespace kerva::cpu {

class WorldToi;

struct CollisionFilter {
    std::uint16_t category_bits = 1;
    std::uint16_t mask_bits = 0xFFFF;
    std::int16_t group = 0;
};

struct ContactMaterial {
    double friction = 0.0;
    double restitution = 0.0;
};

bool filters_match(const CollisionFilter& a, const CollisionFilter& b);
bool pair_may_collide(WorldToi& world, int fixture_a, int fixture_b, const ContactListeners& listeners);
ContactMaterial mix_contact_material(double friction_a, double friction_b, double restitution_a, double restitution_b);
void find_new_contacts(WorldToi& world, const ContactListeners& listeners);
void update_contact(WorldToi& world, int contact, const ContactListeners& listeners);
void destroy_contact(WorldToi& world, int contact, const ContactListeners& listeners);
void destroy_contact_if_alive(WorldToi& world, int contact, const ContactListeners& listeners);
void refresh_contacts(WorldToi& world, const ContactListeners& listeners);
// Removes a contact from both bodies' contact lists and the world's list.
void unlink_contact(WorldToi& world, int contact);

}  // namespace kerva::cpu
