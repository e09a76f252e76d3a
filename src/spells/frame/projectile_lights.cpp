/*
 * Walks all projectile slots of the read-back and looks up the type row of each live one; a radius
 * above 0 there yields a light that belongs to no entity slot.
 */
#include "spells/frame/projectile_lights.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "gpu/projectile_table.h"
#include "spells/fx_tables.h"

namespace kr {

void add_projectile_lights(const void* fproj_read, const FxTables& tables, std::vector<LightSource>& out) {
    if (!fproj_read) return;
    const auto* bytes = static_cast<const uint8_t*>(fproj_read);
    for (uint32_t i = 0; i < kProjectileSlots; ++i) {
        const uint8_t* record = bytes + uint64_t(i) * sizeof(FProj);
        FProjInts d;
        std::memcpy(&d, record + offsetof(FProj, d), sizeof d);
        // The type is checked against both ends here because it indexes tables.types next.
        if (d.w == 0 || (d.z & fproj_flag::handed_over) != 0 || d.x < 0 || uint32_t(d.x) >= kProjectileTypes) continue;
        const FxRow* t = tables.types[d.x].t;
        const float radius = std::bit_cast<float>(t[4].w[3]);
        // Written as a negation so that a NaN radius is skipped too.
        if (!(radius > 0)) continue;
        FProjFloats a;
        std::memcpy(&a, record + offsetof(FProj, a), sizeof a);
        out.push_back({kLightWithoutSlot, a.x, a.y, radius, std::bit_cast<float>(t[4].w[0]),
                       std::bit_cast<float>(t[4].w[1]), std::bit_cast<float>(t[4].w[2])});
    }
}

}  // namespace kr
