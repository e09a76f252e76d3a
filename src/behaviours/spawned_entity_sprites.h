#pragma once
// A spawned entity's sprites adapted to what its spawn scripts did, before
// its GPU spawn: a wand's sprites when its script changed them, a spell card's
// background and icon, and a boss bar left to the HUD.
namespace kr {

class EntityDefCache;
class EntityRuntime;
class GunRuntime;

// Fills the entity's extra_components. Each adaptation runs once: a second
// call for the same entity finds the entries it added and adds nothing.
// gun: null leaves spell cards as their files draw them.
void adapt_spawned_sprites(EntityRuntime& world, EntityDefCache& defs, GunRuntime* gun, int entity);

}  // namespace kr
