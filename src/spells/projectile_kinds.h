#pragma once
// The kind cache: projectile kinds compiled from entity templates, kinds
// changed by a shot's cast state, and explosion variants. Records are made on
// first use and never moved, replaced or freed while the cache lives, so a
// reference returned by a lookup stays valid for the run.
#include <map>
#include <string>
#include <tuple>

#include "spells/projectile_kind.h"

namespace kr {

class Wak;
class EntityDefCache;
class SpriteCache;
struct EntityDef;
struct ShotProjectile;

class ProjectileKinds {
public:
    ProjectileKinds(const Wak& archive, EntityDefCache& definitions) : archive(archive), definitions(definitions) {}
    // Records are keyed by their identity elsewhere: the cache is never copied.
    ProjectileKinds(const ProjectileKinds&) = delete;
    ProjectileKinds& operator=(const ProjectileKinds&) = delete;

    // The kind stored under the key, compiled from the key's template on first
    // use; a key without a template gets a default kind, stored too.
    const ProjectileKind& get(const std::string& key);
    // The kind stored under the key; a new key compiles the template and
    // applies the modifier text. A stored key ignores both.
    const ProjectileKind& compile(const std::string& key, const EntityDef& def, const std::string& modifiers);
    // The entry's kind changed by a modifier text; the plain kind itself for an empty text.
    const ProjectileKind& get_with_modifiers(const ShotProjectile& entry, const std::string& modifiers);
    // Applies a modifier text (extra entities, "|cm=material:amount", "|ge=files") in place.
    void apply_modifiers(ProjectileKind& kind, const std::string& modifiers);
    // The base with a shot's extra explosion radius and damage; the base itself
    // when it is none or the radius addition is not above 0.
    const ProjectileKind* with_explosion_add(const ProjectileKind* base, float radius_add, float damage_add);
    // Gives up the GPU Lua program: every kind that ran it needs its CPU twin.
    void fall_back_to_cpu_scripts();

    SpriteCache* sprite_cache = nullptr;  // set by the engine core right after construction
    bool gpu_lua_enabled = false;
    const Wak& archive;
    EntityDefCache& definitions;
    std::map<std::string, ProjectileKind> kinds;
    std::map<std::tuple<const ProjectileKind*, float, float>, ProjectileKind> variants;

private:
    // Fills a default kind from a template, before any modifier text.
    void compile_template(const EntityDef& def, ProjectileKind& kind);
};

// Whether the template is exactly the one scripted projectile the GPU Lua program runs.
bool template_runs_gpu_lua(const EntityDef& def);
// Whether the template carries behaviour that only a CPU twin entity can run.
bool template_needs_cpu_twin(const EntityDef& def, bool runs_gpu_lua);
// Whether an extra entity adds only what the GPU handles by itself.
bool extra_entity_is_gpu_only(const EntityDef& def);

// The key of a template built from a live projectile entity: the template's
// key, "#script" and a hash of its component state, leaving out the state
// that changes while a projectile flies.
std::string projectile_template_key(const EntityDef& def);

}  // namespace kr
