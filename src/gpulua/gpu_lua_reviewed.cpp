// The reviewed texts the GPU programs were written for: the digest of every
// table script and the fingerprints of the two reviewed compiled forms of the
// utilities library. A changed script or library must be reviewed again.
#include "gpulua/gpu_lua_program_set.h"
#include "gpulua/gpu_lua_strings.h"

namespace kr {

const std::array<GpuLuaScriptRow, 6> gpu_lua_script_table{{
    {1, "data/scripts/projectiles/grenade_anti_gravity.lua", false, 0x244e2095ad37cd51ull},
    {2, "data/scripts/projectiles/cloud_position.lua", false, 0xe7924ba3e353f7feull},
    {3, "data/scripts/projectiles/projectile_gravity.lua", true, 0xa320e02ca66fce72ull},
    {4, "data/scripts/projectiles/projectile_gravity_small.lua", true, 0x1c33efe28ea154d9ull},
    {5, "data/scripts/projectiles/projectile_gravity_strong.lua", true, 0xb80a1ca514f46d33ull},
    {6, "data/scripts/projectiles/effect_slow_bullets.lua", false, 0x52e4956f59e5f979ull},
}};

const std::array<uint64_t, 2> kReviewedLibraryFingerprints{0x2f3500962c269329ull, 0xc0a7c81e64ad6880ull};

}  // namespace kr
