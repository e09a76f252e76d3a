#pragma once
// What the native run of a magic-shield part keeps of its entity between runs:
// pointers at the texts of its "angle", "rot" and "owner" storages and their
// last parsed numbers. The pointers stay valid while the entity's component
// stamp is unchanged.
#include <cstdint>
#include <string>

namespace kr {

struct ShieldPartCache {
    uint64_t stamp = ~uint64_t(0);
    int angle_component = 0;
    const std::string* angle_text = nullptr;
    const std::string* rot_text = nullptr;
    const std::string* owner_text = nullptr;
    std::string rot_seen;
    std::string owner_seen;
    double rot = 0;
    double owner = 0;
    bool has_storage = false;
};

}  // namespace kr
