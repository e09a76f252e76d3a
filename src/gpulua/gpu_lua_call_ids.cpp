#include "gpulua/gpu_lua_call_ids.h"

namespace kr {

const std::map<std::string, uint32_t>& host_call_ids() {
    static const std::map<std::string, uint32_t> ids = {
        {"GetUpdatedEntityID", 1},
        {"EntityGetTransform", 2},
        {"EntityGetFirstComponent", 3},
        {"ComponentGetValue2", 4},
        {"ComponentGetValueVector2", 4},
        {"ComponentSetValue2", 5},
        {"ComponentSetValueVector2", 5},
        {"dofile_once", 6},
        {"dofile", 7},
        {"RaytraceSurfaces", 8},
        {"EntityApplyTransform", 9},
    };
    return ids;
}

const std::map<std::string, uint32_t>& math_call_ids() {
    static const std::map<std::string, uint32_t> ids = {
        {"abs", 10}, {"sqrt", 11}, {"atan2", 12}, {"cos", 13}, {"sin", 14}, {"max", 15},
    };
    return ids;
}

}  // namespace kr
