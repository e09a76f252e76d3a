/*
 * Joins a file's cached shot row to the speed and gravity of its compiled kind.
 */
#include "spells/frame/ranged_shots.h"

#include "spells/frame/projectile_state.h"
#include "spells/frame/single_shot_rows.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"

namespace kr {

std::optional<RangedShot> ranged_shot_of(ProjectileState& p, const std::string& file) {
    if (!p.system || !p.kinds) return std::nullopt;
    const ProjectileKind& kind = p.kinds->get(file);
    const int row = single_shot_row(p, file);
    // Speed is the midpoint: limits 100 and 300 give 200. A row of -1 is passed on.
    return RangedShot{row, (kind.speed_min + kind.speed_max) / 2, kind.gravity_y, p.system->type_of_file(*p.kinds, file)};
}

}  // namespace kr
