#pragma once
// The small random generators of the projectile effects: state x 214013 +
// 2531011 (32-bit wrap), a draw is the state's bits 16-30. Each keeps its own
// sequence for the process and is never reseeded.
#include <cstdint>

namespace kr {

struct EffectLcg {
    uint32_t state = 0;

    // Advances the state; 0 to 32767.
    int draw() {
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7fffu);
    }
    // A draw divided by 32767: 1.0 can come out.
    double unit() { return draw() / 32767.0; }
    // lo + draw mod max(hi - lo + 1, 1).
    int between(int lo, int hi) {
        const int64_t span = int64_t(hi) - lo + 1;
        return int(lo + draw() % (span > 1 ? span : 1));
    }
};

// The effect components' generators with their fixed first states; the sixth,
// effect_rand_int's, is kept with the fx event writers.
struct EffectGenerators {
    EffectLcg timer{31409};    // arming ExplosionComponent timers
    EffectLcg unit{1729};      // effect_rand_unit: black holes, eaten-cell particles
    EffectLcg laser{5369127};  // laser beam particles
    EffectLcg arc{111525};     // which end an arc starts from
    EffectLcg bolt{111525};    // lightning path segments
};

// The process's generators.
EffectGenerators& effect_generators();

}  // namespace kr
