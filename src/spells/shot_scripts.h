#pragma once
// The CPU script pass over a cast shot before it is uploaded: every
// projectile entry, and the payloads of its triggers, shown to the scripts.
#include <functional>
#include <string>

#include "spells/script_shot.h"

namespace kr {

struct Shot;

struct ShotScriptsWorld {
    ProjectileKinds* kinds = nullptr;
    int shooter = 0;  // the player
    // run_script_shot with the shooter: (entry, modifier text, cast point, launch velocity per second).
    std::function<ScriptShotResult(const ShotProjectile& entry, const std::string& modifiers, double x, double y,
                                   double vx, double vy)>
        script_shot = {};
};

// Entries whose scripts killed them are erased; a changed entry takes its new kind key.
// (dx, dy) is the aim direction, scaled by each entry's speed.
void run_shot_scripts(const ShotScriptsWorld& w, Shot& shot, double x, double y, double dx, double dy);

}  // namespace kr
