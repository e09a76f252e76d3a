#pragma once
// The Park–Miller generator of world generation: s' = 16807 s mod (2^31 - 1),
// computed as 16807 s - (s / 127773) (2^31 - 1) with 32-bit wrap-around, plus
// 2^31 - 1 when the result is not positive.
#include <cstdint>

namespace kr {

constexpr double kParkMillerUnit = 4.656612875245797e-10;  // 1 / (2^31 - 1)

inline int32_t park_miller_step(int32_t s) {
    uint32_t hi = uint32_t(s / 127773);
    int32_t r = int32_t(16807u * uint32_t(s) - hi * 2147483647u);
    return r <= 0 ? r + 2147483647 : r;
}

// The same step on a 32-bit seed whose first division treats it as unsigned.
inline int32_t park_miller_step_unsigned(uint32_t s) {
    uint32_t hi = s / 127773u;
    int32_t r = int32_t(16807u * s - hi * 2147483647u);
    return r <= 0 ? r + 2147483647 : r;
}

}  // namespace kr
