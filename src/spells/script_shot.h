#pragma once
// A cast projectile shown to the scripts: a short-lived entity of its file at
// the cast point gets the "shot" event with its shooter; what the handlers
// changed becomes a projectile kind of its own. Main thread only.
#include <string>

namespace kr {

class EntityRuntime;
class ProjectileKinds;
struct ShotProjectile;

struct ScriptShotResult {
    bool removed = false;  // the handlers killed the projectile
    std::string key;       // kind key of the changed projectile; empty when nothing changed
};

struct ScriptShotWorld {
    EntityRuntime* world = nullptr;
    ProjectileKinds* kinds = nullptr;
    bool gpu_lua = false;  // GPU Lua is on
    bool log = false;      // KR_SCRIPTLOG
};

// Every component but LuaComponents, in the entity's order: "Type{name=value;...}", fields by name.
std::string shot_state_text(EntityRuntime& world, int entity);

// (shooter, entry, modifier text, cast point, launch velocity in cells per second).
ScriptShotResult run_script_shot(const ScriptShotWorld& w, int shooter, const ShotProjectile& entry,
                                 const std::string& modifiers, double x, double y, double vx, double vy);

}  // namespace kr
