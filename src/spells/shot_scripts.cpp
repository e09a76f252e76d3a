// The script pass over a cast shot: each projectile entry, then the payloads
// of its triggers, shown to the scripts before the shot is uploaded.
#include "spells/shot_scripts.h"

#include "spells/projectile_kinds.h"
#include "spells/shot.h"

namespace kr {

namespace {

constexpr double kSpeedWithoutKind = 300.0;  // cells per second

}  // namespace

void run_shot_scripts(const ShotScriptsWorld& w, Shot& shot, double x, double y, double dx, double dy) {
    if (!w.script_shot) return;
    const std::string extra = shot.text("extra_entities");
    for (size_t i = 0; i < shot.projectiles.size();) {
        ShotProjectile& entry = shot.projectiles[i];
        double speed = kSpeedWithoutKind;
        if (w.kinds) {
            const ProjectileKind& kind = w.kinds->get_with_modifiers(entry, extra);
            speed = (kind.speed_min + kind.speed_max) / 2.0 * 60.0;
        }
        const ScriptShotResult r = w.script_shot(entry, extra, x, y, dx * speed, dy * speed);
        if (r.removed) {
            shot.projectiles.erase(shot.projectiles.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (!r.key.empty()) entry.kind_key = r.key;
        for (ShotTrigger& trigger : entry.triggers)
            if (trigger.payload) run_shot_scripts(w, *trigger.payload, x, y, dx, dy);
        ++i;
    }
}

}  // namespace kr
