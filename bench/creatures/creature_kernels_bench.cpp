// The entities kernel at 1,000 creature slots on lavapipe: the move alone, and
// the move with the creature attacks' pass after it, as full-window copy
// passes (bench/copy_pass_timer.h). Half the creatures walk steered towards a
// point, the rest stand unsteered beside the player with melee and ranged
// attacks.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "copy_pass_timer.h"
#include "entity_world.h"

namespace {

using namespace kr;
using kr::test::EntityWorld;

constexpr std::string_view kMaterials = R"(
  <CellData name="air" />
  <CellData name="rock" cell_type="solid" />
)";

constexpr int kSlots = 1000;
constexpr int kTicks = 10;

struct AttackBench {
    EntityWorld w{kMaterials};
    std::unique_ptr<bench::CopyPassTimer> copy;

    AttackBench() {
        w.fill(0, EntityWorld::H - 40, EntityWorld::W, 40, "rock");
        w.upload();
        std::vector<EntityState> records(kSlots);
        records[0].st.x = int32_t(EntityKind::player);
        records[0].a = {512.5f, float(EntityWorld::H - 43), 0, 0};
        records[0].hp.x = 1e9f;
        records[0].ex8.y = 1;
        for (int i = 1; i < kSlots; ++i) {
            EntityState& r = records[size_t(i)];
            r.st.x = int32_t(EntityKind::walker);
            r.a = {float(8 + (i % 100) * 10), float(EntityWorld::H - 43 - (i / 100) * 12), 0, 0};
            r.hp.x = 10;
            r.ex8.y = 2;
            r.ai = {220, 140, 600, 0.01f};
            if (i % 2 == 0) {
                r.ex15 = {r.a.x + 40, r.a.y, 1, 0};
                r.ex.z = 0;
                r.rg.x = -1;
            } else {
                r.ex.z = 1;
                r.rg = {3, 21 + i % 9, 0, 600};
            }
        }
        w.set_player_present(true);
        w.upload_records(records);
        copy = std::make_unique<bench::CopyPassTimer>(w.g);
        run(1, true);  // lavapipe compiles a pipeline on its first dispatch
        copy->pass_ms(w.pc);
    }

    void run(int n, bool attacks) {
        w.g.one_shot([&](VkCommandBuffer) {
            VulkanCommandSink sink(w.g, SetRole::simulation);
            PassRecorder rec(sink);
            for (int t = 0; t < n; ++t, ++w.tick) {
                w.pc.frame = w.tick;
                // The host takes the events each frame: the count starts from 0.
                sink.barrier(BarrierKind::before_transfer);
                sink.fill(w.g.fxXev, 0, 4, 0);
                sink.barrier(BarrierKind::after_transfer);
                if (attacks) {
                    record_entity_moves(rec, w.pc, kSlots);
                } else {
                    PC move = w.pc;
                    move.pass_ = kEntityPasses[0];
                    rec.pass(KernelId::entities, move, record_groups(kSlots));
                }
            }
        });
    }
};

AttackBench& attack_bench() {
    static AttackBench* b = new AttackBench;
    return *b;
}

// Arg 0: the move alone; 1: with the creature attacks.
void BM_EntitiesWithCreatureAttacks(benchmark::State& state) {
    AttackBench& b = attack_bench();
    const bool attacks = state.range(0) != 0;
    bench::time_tick_submits(state, *b.copy, b.w.pc, kTicks, [] {}, [&](int ticks) { b.run(ticks, attacks); });
}

BENCHMARK(BM_EntitiesWithCreatureAttacks)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
