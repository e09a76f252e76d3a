#include "gpulua/glsl_float_literal.h"

#include <bit>
#include <cstdint>
#include <cstdio>

namespace kr {

std::string glsl_float_literal(double value) {
    const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(value));
    char text[40];
    std::snprintf(text, sizeof text, "uintBitsToFloat(0x%xu)", bits);
    return text;
}

}  // namespace kr
