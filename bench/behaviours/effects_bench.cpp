// The game effects' work of a frame on the CPU: every slot's bleed profile, the particles of one hit and the
// status effects' sync over many entities.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "behaviours/bleeding.h"
#include "behaviours/status_effects.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "gpu_slots_fixture.h"
#include "spells/particle_requests.h"

namespace kr {
namespace {

MaterialTable blood_table() {
    MaterialTable t;
    t.materials.resize(2);
    t.materials[1].name = "blood_fading";
    t.materials[1].index = 1;
    t.materials[1].graphics_color = 0xE08A0C0C;
    t.by_name["blood_fading"] = 1;
    return t;
}

// 1,000 creatures with a damage model, a hit box and a material inventory with an emitter.
struct BleedWorld {
    test::SlotsFixture fx;
    MaterialTable materials = blood_table();
    GoreState gore;
    BleedWorld() {
        for (int i = 0; i < 1000; ++i) {
            const int id = fx.add_entity(test::record_of_kind(EntityKind::walker, float(i % 1000), 100));
            fx.world.add_component(id, "DamageModelComponent", {{"hp", "10"}, {"blood_multiplier", "1"}});
            fx.world.add_component(id, "HitboxComponent", {{"aabb_min_x", "-4"}});
            fx.world.add_component(id, "MaterialInventoryComponent", {{"leak_on_damage_percent", "0.5"}});
            fx.world.add_component(id, "ParticleEmitterComponent", {{"is_trail", "1"}});
        }
        fx.world.set_player(fx.slot_entities[0]);
    }
};

void BM_BleedProfilesOf1000Slots(benchmark::State& state) {
    BleedWorld w;
    std::vector<uint8_t> buffer(kHitLiquidBytes);
    for (auto _ : state) {
        write_hit_liquid_policies(buffer.data(), w.fx.live,
                                  hit_liquid_frame(w.materials, w.gore, &w.fx.world, w.fx.slot_entities), nullptr);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_BleedProfilesOf1000Slots)->Unit(benchmark::kMillisecond);

// One hit of 40 particles: a blood multiplier that gives (20 + 20 r) + 0.5 >= 40 at count scale 2.
void BM_BleedOnDamage40Particles(benchmark::State& state) {
    BleedWorld w;
    std::mt19937 rng(1);
    auto list = std::make_unique<ParticleRequests>();
    const BleedTarget target{w.fx.slots, w.materials, w.gore, rng, [&list] { return list.get(); }, {}};
    int64_t particles = 0;
    for (auto _ : state) {
        list->count = 0;
        bleed_on_damage(target, 5, 1, 100, 100, 1, 0, 1, 40.0f / 30.5f, 1);
        particles += list->count;
    }
    state.counters["particles"] = benchmark::Counter(double(particles), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BleedOnDamage40Particles)->Unit(benchmark::kMicrosecond);

// 500 stained and fed entities, each with one running status effect.
void BM_SyncGameEffects500(benchmark::State& state) {
    EntityRuntime world(nullptr, nullptr);
    MaterialTable materials = blood_table();
    StatusEffects statuses(materials, nullptr, world);
    for (const char* id : {"BLOODY", "WATER"}) {
        StatusEffectDef d;
        d.id = id;
        d.effect_entity = std::string("data/entities/misc/effect_") + (d.id == "BLOODY" ? "bloody" : "water") + ".xml";
        statuses.defs.push_back(d);
    }
    std::vector<int> entities;
    for (int i = 0; i < 500; ++i) {
        const int id = world.create_entity("creature");
        const int carrier = world.create_entity("effect");
        world.add_child(id, carrier);
        world.add_component(carrier, "GameEffectComponent",
                            {{"causing_status_effect", "BLOODY"},
                             {"status_template", "data/entities/misc/effect_bloody.xml"},
                             {"frames", "-1"}});
        EntityStatusState& st = statuses.state_of(id);
        st.stains["BLOODY"] = 0.5f;
        st.ingestion["WATER"] = 1e9f;  // never runs out while the bench runs
        entities.push_back(id);
    }
    for (auto _ : state) statuses.sync_game_effects(entities);
}
BENCHMARK(BM_SyncGameEffects500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kr
