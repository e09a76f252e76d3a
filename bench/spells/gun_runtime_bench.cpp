// What the gun runtime costs a tick: one fire of the equipped wand through the
// demo game's gun.lua, every card of the wand cast at once, and the equip
// that the inventory repeats after every card change.
#include <benchmark/benchmark.h>

#include <string>

#include "data/wak.h"
#include "entities/entity_runtime.h"
#include "spells/gun_runtime.h"

namespace {

// The packed demo game.
const kr::Wak& bench_wak() {
    static const kr::Wak wak(KR_BENCH_GAME_WAK);
    return wak;
}

// A runtime with a wand of `cards` cards of the demo game's four kinds of
// action (a projectile, a heavier one, a trigger with a payload, a modifier),
// all cast in one fire, with mana that never runs out.
struct Armoury {
    explicit Armoury(int cards) : world(&bench_wak(), nullptr), gun(bench_wak(), world) {
        wand = world.create_entity("wand");
        world.add_component(wand, "AbilityComponent",
                            {{"mana", "1e12"},
                             {"gun_config.actions_per_round", std::to_string(cards)},
                             {"gun_config.deck_capacity", std::to_string(cards)},
                             {"gunaction_config.fire_rate_wait", "8"}});
        static const char* const kinds[] = {"KR_SPARK", "KR_EMBER", "KR_SPARK_TIMER", "KR_HASTE"};
        for (int i = 0; i < cards; ++i) world.add_gun_action(wand, kinds[i % 4], false);
    }
    kr::EntityRuntime world;
    kr::GunRuntime gun;
    int wand = 0;
};

void BM_Fire(benchmark::State& state) {
    Armoury a(int(state.range(0)));
    if (!a.gun.ready() || !a.gun.equip(a.wand)) {
        state.SkipWithError(a.gun.error().c_str());
        return;
    }
    kr::ShotResult result;
    int32_t frame = 0;
    int projectiles = 0;
    for (auto _ : state) {
        frame += 1000;  // past every cooldown and reload
        if (!a.gun.fire(frame, result) || !result.error.empty()) {
            state.SkipWithError(result.error.c_str());
            break;
        }
        projectiles = kr::count_shot_projectiles(result.shot);
        benchmark::DoNotOptimize(projectiles);
    }
    state.counters["projectiles"] = projectiles;
}
BENCHMARK(BM_Fire)->Arg(4)->Arg(26)->Unit(benchmark::kMicrosecond);

void BM_Equip(benchmark::State& state) {
    Armoury a(int(state.range(0)));
    for (auto _ : state)
        if (!a.gun.equip(a.wand)) {
            state.SkipWithError("equip failed");
            break;
        }
}
BENCHMARK(BM_Equip)->Arg(26)->Unit(benchmark::kMicrosecond);

}  // namespace
