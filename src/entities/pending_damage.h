#pragma once
// The pending damage counter of a GPU entity record (x.x): damage in
// thousandths that the entity kernel takes into the hit points.
#include <cmath>
#include <cstdint>
#include <limits>

namespace kr {

// The counter plus the damage in thousandths (rounded half away from zero), held in the int32 range; a damage
// that is not finite adds nothing.
inline int32_t pending_after(int32_t pending, double damage) {
    if (!std::isfinite(damage)) return pending;
    const double sum = double(pending) + std::round(damage * 1000);
    if (sum >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (sum <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(sum);
}

}  // namespace kr
