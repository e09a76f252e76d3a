#pragma once
// A PROTECTION_ALL game effect on an entity for a number of frames.
namespace kr {

class IEntityWorld;

// Loads the effect on the entity (the one it has, or a new one) and sets its "frames"; nothing when no effect
// component comes back.
void grant_protection_all(IEntityWorld& world, int entity, int frames);

}  // namespace kr
