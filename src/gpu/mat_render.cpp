/*
 * Turns material definitions into flat arrays indexed by material number. A property a material
 * lacks gets the default given here, and a name outside the liquid rules gets class 0.
 */
#include "gpu/mat_render.h"

#include <algorithm>
#include <array>

#include "data/material_table.h"

namespace kr {

uint32_t liquid_class(std::string_view name) {
    struct Named {
        std::string_view name;
        uint32_t cls;
    };
    static constexpr std::array<Named, 14> kExact = {{
        {"water", 1},
        {"water_temp", 1},
        {"water_ice", 1},
        {"water_swamp", 1},
        {"water_static", 1},
        {"sima", 1},
        {"juhannussima", 1},
        {"vomit", 1},
        {"oil", 2},
        {"alcohol", 8},
        {"alcohol_gas", 8},
        {"slime", 16},
        {"slime_green", 16},
        {"radioactive_liquid", 32},
    }};
    // A prefix test, so every name that begins with "blood" is class 4; the table below needs the
    // whole name to match.
    if (name.starts_with("blood")) return 4;
    if (name == "cloud_radioactive") return 32;
    for (const Named& n : kExact)
        if (n.name == name) return n.cls;
    return 0;
}

std::vector<uint32_t> build_mat_render_words(const MaterialTable& table) {
    // The loop stops at table.size(), which leaves the extra last word zero.
    std::vector<uint32_t> words(table.size() + 1, 0);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const MaterialDef& m = table.materials[i];
        float glow = m.prop_float("gfx_glow", 0.0f);
        glow = glow >= 0.0f ? std::min(glow, 1000.0f) : 0.0f;  // NaN reads as 0
        // The clamp keeps glow within the low 16 bits. Oil with a glow of 300.7 gives 300 + (2 <<
        // 16) = 131372.
        words[i] = static_cast<uint32_t>(glow) | (liquid_class(m.name) << 16);
    }
    return words;
}

std::vector<float> build_mat_wang(const MaterialTable& table) {
    std::vector<float> w;
    w.reserve(table.size() * 2);
    for (const MaterialDef& m : table.materials) {
        w.push_back(m.prop_float("wang_noise_percent", 1.0f));
        w.push_back(m.prop_float("wang_curvature", 0.5f));
    }
    return w;
}

}  // namespace kr
