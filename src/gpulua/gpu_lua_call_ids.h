#pragma once
// Call ids of the callable names a translated program may use: engine API
// functions (1 to 9) and fields of the Lua table `math` (10 to 15).
#include <cstdint>
#include <map>
#include <string>

namespace kr {

const std::map<std::string, uint32_t>& host_call_ids();
const std::map<std::string, uint32_t>& math_call_ids();

}  // namespace kr
