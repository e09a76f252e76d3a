#pragma once
// A window of the fish's step owned by a test or a bench: a host table of
// records with slot 0 the player's (no player entity), an entity world, a
// 1024 x 576 cell window at the origin whose cells the pond fills with water,
// and the shared generator.
#include <random>
#include <vector>

#include "behaviours/fish_step.h"
#include "data/material_gpu.h"
#include "gpu_slots_fixture.h"

namespace kr::test {

struct FishPond {
    static constexpr uint32_t kWater = 2;

    SlotsFixture f;
    std::vector<uint32_t> cells = std::vector<uint32_t>(1024 * 576, 0);
    std::vector<uint32_t> records = std::vector<uint32_t>(3 * kMaterialRecordWords, 0);
    std::mt19937 rng{99};
    int tick = 100;
    bool log = false;

    explicit FishPond(float player_x = 900, float player_y = 500) {
        records[kWater * kMaterialRecordWords + 1] = kMatKindLiquid | kMatFlagLiquidType;
        f.add(record_of_kind(EntityKind::player, player_x, player_y));
    }
    void water(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) cells[size_t(y) * 1024 + size_t(x)] = kWater;
    }
    // One tick of the step at the pond's tick, which then advances.
    void step() {
        f.frame = tick;
        AiProbeView v;
        v.cells = cells.data();
        v.material_records = records;
        FishContext c{.slots = f.slots, .view = v, .rng = rng, .tick = tick, .log = log};
        run_fish(c);
        ++tick;
    }
};

}  // namespace kr::test
