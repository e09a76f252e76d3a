// FARTS and RAINBOW_FARTS over time: the effect entity's "fart" emitter goes
// on and off in bursts that a slow noise lets through; a rainbow one also
// turns the wearer's jetpack to rainbow gas.
#include <cmath>
#include <cstdlib>
#include <string>

#include "behaviours/effects_over_time_rows.h"
#include "entities/entity_runtime.h"
#include "spells/particle_emitters.h"
#include "world/topology_noise.h"

namespace kr {

namespace {

constexpr double kNoiseFrameScale = 0.000423, kNoiseCounterScale = 0.05, kBurstNoise = 0.73;
constexpr double kBurstRate = 0.25;  // radians of the on-off wave per tick

}  // namespace

void tick_farts(EffectsOverTimeContext& c, const EffectOverTimeRow& row, bool rainbow) {
    std::string& counter_text = row.component.fields["mCounter"];
    const int counter = std::atoi(counter_text.c_str()) + 1;  // from 0 when empty
    counter_text = std::to_string(counter);
    EntityRuntime& world = c.slots.world;
    if (ComponentRecord* emitter = find_particle_emitter(world, row.effect_entity, "fart")) {
        const double noise = simplex_noise_2d(double(c.slots.frame) * kNoiseFrameScale + 1,
                                              double(counter) * kNoiseCounterScale);
        if (noise >= kBurstNoise) emitter->fields["is_emitting"] = std::sin(kBurstRate * counter) >= 0 ? "1" : "0";
    }
    if (!rainbow) return;
    if (ComponentRecord* jetpack = find_particle_emitter(world, row.effect.entity, "jetpack"))
        jetpack->fields["emitted_material_name"] = "rainbow_gas";
}

}  // namespace kr
