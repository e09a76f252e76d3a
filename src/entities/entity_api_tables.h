#pragma once
// The binding tables of the entity and game families, whose bodies live in
// the entity runtime's library. Each file of bodies exports one table; the
// family binder (lua_api_families.cpp) binds them all.
#include <span>

#include "lua/api_registry.h"

namespace kr {

// Entity family: loading, killing, hierarchy, names, tags and the entity's
// component lists.
std::span<const ApiBinding> entity_api();
// Entity family: transforms, hitbox centres, tag and radius queries, herd
// relations, wand capacity, damage and material conversion requests.
std::span<const ApiBinding> entity_query_api();
// Entity family: component field reads and writes, object members, owner,
// enabled state, type name and tags.
std::span<const ApiBinding> component_api();
// Entity family: spell cards added to wands, materials added to material
// inventories, the biome name at a position.
std::span<const ApiBinding> entity_inventory_api();
// Game family: component member listings, comma-list fields, the tag set,
// tag removal and min/max range writes.
std::span<const ApiBinding> component_game_api();
// Entity family: camera, frame number, game effects, sounds, messages,
// projectiles, texts, physics forces, the player test and value reads.
std::span<const ApiBinding> entity_game_api();
// Game family: the highest id, nearest entity, entity by name, worm
// attractors, hotspots, material damage and the status and sprite requests.
std::span<const ApiBinding> game_entities_api();

// Game family: the per-component value store.
std::span<const ApiBinding> game_values_api();
// Game family: script timeouts, kill statistics, removal of inventory materials.
std::span<const ApiBinding> game_bookkeeping_api();
// Game family: keys, mouse buttons and position, invisibility, joystick answers.
std::span<const ApiBinding> game_input_api();
// Game family: music, post-effect parameters, sprite animations, herd ids.
std::span<const ApiBinding> game_media_api();
// Game family: orbs found, inventory items, spell-card uses and the endings.
std::span<const ApiBinding> game_orbs_api();
// Game family: the player ghost from the bones files.
std::span<const ApiBinding> game_ghost_api();
// Game family: spell cards and items into the world or into hidden stashes.
std::span<const ApiBinding> game_stash_api();
// Game family: particles, sprites, passages and rain, camera, sky, fog of
// war and the surface probes around a point.
std::span<const ApiBinding> game_effects_api();
// Game family: rigid bodies: ids, transforms, forces, damping, joints.
std::span<const ApiBinding> game_bodies_api();
// Game family: the line probe and the world-side requests (chunks,
// background sprites, ragdolls, spawn point, verlet forces).
std::span<const ApiBinding> game_probes_api();
// Game family: loaded boxes, material conversion in a box and into gold, the
// biome map of later areas, the mouse in the world and debug marks.
std::span<const ApiBinding> world_cells_api();

}  // namespace kr
