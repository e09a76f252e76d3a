#pragma once
// Programs 3 to 6: the reviewed script shapes reduced to a canonical text, and
// its straight-line bytecode lowered into one plain GLSL function.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "gpulua/script_translation.h"

namespace kr {

struct NeighborRegister {
    enum class Kind : uint8_t { unset, number, projectile, velocity_component, function, string, math };
    Kind kind = Kind::unset;
    std::string text;                                            // a number's GLSL expression, a string's text
    uint32_t call_id = 0;                                        // a function's id
    double constant = std::numeric_limits<double>::quiet_NaN();  // a literal number's value, NaN otherwise
};

// The file split at line feeds, carriage returns and leading blanks removed,
// empty lines dropped.
std::vector<std::string> lowering_source_lines(std::string_view text);

// The only line of `lines` beginning with `prefix`; otherwise throws
// path + ": neighbor lowering shape changed: " + prefix.
const std::string& unique_line_with_prefix(const std::vector<std::string>& lines, const std::string& path,
                                           const std::string& prefix);

// The canonical text of the script at table path `path`.
std::string canonical_script_text(const std::string& path, std::string_view text);

// krp_scalar_atan followed by krp_execute for the canonical chunk.
std::string lower_neighbor_script(ScriptTranslation& translation);

}  // namespace kr
