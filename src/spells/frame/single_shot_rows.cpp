/*
 * Remembers the shot row of each file in the projectile state.
 */
#include "spells/frame/single_shot_rows.h"

#include "spells/frame/projectile_state.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"

namespace kr {

int single_shot_row(ProjectileState& p, const std::string& file) {
    auto [it, made] = p.single_shot_rows.try_emplace(file, -1);
    // An existing entry, even -1, leaves made false and skips the system.
    if (made) it->second = p.system->single_projectile_shot(*p.kinds, file);
    return it->second;
}

}  // namespace kr
