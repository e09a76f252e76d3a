#pragma once
// Numbers in generated GLSL: the exact bit pattern of the nearest 32-bit float.
#include <string>

namespace kr {

// 1.0 gives "uintBitsToFloat(0x3f800000u)", 0.0 "uintBitsToFloat(0x0u)".
std::string glsl_float_literal(double value);

}  // namespace kr
