// The game effects over time at 1,000 rows: 1,000 creatures each carrying one
// effect in turn of invisibility, internal fire, farts, food poisoning,
// blindness and mana regeneration (which only the player's would charge), so
// that a tick collects every row and runs its effect.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>

#include "behaviours/effects_over_time.h"
#include "entities/entity_runtime.h"
#include "gpu_slots_fixture.h"

namespace {

using namespace kr;

constexpr int kRows = 1000;

struct EffectsBench {
    test::SlotsFixture f;
    std::map<int, float> invisibility_hp;
    std::mt19937 rng{99};

    EffectsBench() {
        f.world.set_player(f.add_entity(test::record_of_kind(EntityKind::player)));
        const char* effects[] = {"INVISIBILITY",   "INTERNAL_FIRE", "FARTS",
                                 "FOOD_POISONING", "BLINDNESS",     "MANA_REGENERATION"};
        for (int i = 0; i < kRows; ++i) {
            const int c = f.add_entity(test::record_of_kind(EntityKind::walker, float(i), 100));
            f.world.create_component(c, "DamageModelComponent", {{"fire_damage_amount", "0.2"}});
            for (const char* tag : {"fart", "smoke"})
                f.world.find_component(f.world.create_component(c, "ParticleEmitterComponent", {}))->tags.insert(tag);
            f.world.create_component(c, "GameEffectComponent", {{"effect", effects[i % 6]}, {"frames", "200"}});
        }
    }
    void tick(int frame) {
        f.frame = frame;
        f.pending.clear();
        EffectsOverTimeContext c{.slots = f.slots, .invisibility_hp = invisibility_hp, .rng = rng};
        run_effects_over_time(c);
    }
};

void BM_EffectsOverTime(benchmark::State& state) {
    EffectsBench b;
    int frame = 1;
    b.tick(frame++);
    for (auto _ : state) b.tick(frame++);
    state.counters["rows"] = kRows;
}

// The share of it that collecting the rows takes.
void BM_CollectGameEffects(benchmark::State& state) {
    EffectsBench b;
    for (auto _ : state) benchmark::DoNotOptimize(b.f.world.collect_game_effects());
}

BENCHMARK(BM_EffectsOverTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectGameEffects)->Unit(benchmark::kMillisecond);

}  // namespace
