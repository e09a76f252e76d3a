// Material suckers over a read-back of gold and healing liquid: the 11 x 4
// cells below the entity as edits, the cap of the edit list, cells left for
// 5 frames, the pay, and the gold sound once the gold count passes 9.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "gpu/read_backs.h"
#include "spells/frame/material_suckers.h"

namespace kr {
namespace {

constexpr int32_t kOriginX = 1000, kOriginY = -300;
constexpr int kGold = 1, kHealth = 2;

struct Suckers {
    EntityRuntime world{nullptr, nullptr};
    MaterialTable materials;
    std::vector<uint32_t> cells = std::vector<uint32_t>(1024 * 576, 0);
    ReadBacks reads;
    std::vector<EditRecord> edits;
    std::mt19937 rng{99};
    MaterialSuckerState state;
    int sucker = 0;
    std::vector<int> sounds;  // the frames the gold sound was requested
    int frame = 0;

    Suckers(const std::map<std::string, std::string>& sucks, uint32_t fill) {
        materials.by_name = {{"air", 0}, {"gold", kGold}, {"magic_liquid_hp_regeneration", kHealth}};
        materials.materials.resize(3);
        std::fill(cells.begin(), cells.end(), fill);
        reads.cells_read = true;
        reads.cells = cells.data();
        reads.cells_x = kOriginX;
        reads.cells_y = kOriginY;
        sucker = world.create_entity("sucker");
        world.set_transform(sucker, kOriginX + 100.7, kOriginY + 100.2, 0, 1, 1);
        world.add_component(sucker, "MaterialSuckerComponent", sucks);
        world.add_component(sucker, "WalletComponent", {{"money", "4000000000"}});
        world.add_component(sucker, "DamageModelComponent", {{"hp", "0.98"}, {"max_hp", "1"}});
        world.callbacks.play_entity_sound_loop = [this](int entity, const std::string& tag, double a, double b) {
            if (entity == sucker && tag == "sound_pick_gold_sand" && a == 1 && b == 0) sounds.push_back(frame);
        };
    }

    void tick() {
        MaterialSuckerWorld w{world, reads, materials, edits, rng, frame};
        run_material_suckers(state, w);
    }

    std::string field(const char* type, const char* name) {
        return world.find_component(world.get_components(sucker, type, "", true).front())->fields[name];
    }
};

TEST(TickEntityPasses, SuckerTakesTheCellsBelowItOnceInFiveFrames) {
    Suckers s({{"suck_gold", "1"}}, kGold);
    s.tick();
    ASSERT_EQ(s.edits.size(), 44u);
    // Rows 1 to 4 below it, columns -5 to 5 around (1100, -199): its position cut toward zero. Centred, mode 4.
    EXPECT_EQ(s.edits.front().x, 1095.5f);
    EXPECT_EQ(s.edits.front().y, -197.5f);
    EXPECT_EQ(s.edits.back().x, 1105.5f);
    EXPECT_EQ(s.edits.back().y, -194.5f);
    EXPECT_EQ(s.edits.front().mode, 4.0f);
    EXPECT_EQ(s.edits.front().material, float(kGold));
    EXPECT_EQ(s.edits.front().radius, 0.6f);
    EXPECT_EQ(s.field("WalletComponent", "money"), "4000000044");
    EXPECT_EQ(s.field("DamageModelComponent", "hp"), "0.98");
    EXPECT_EQ(s.state.gold_suck_count, 44);

    // The same cells, still gold in the read-back, are left for 5 frames.
    s.edits.clear();
    for (s.frame = 1; s.frame < 5; ++s.frame) s.tick();
    EXPECT_TRUE(s.edits.empty());
    s.tick();
    EXPECT_EQ(s.edits.size(), 44u);
}

TEST(TickEntityPasses, FullEditListLeavesCellsInPlaceAndUnpaid) {
    Suckers s({{"suck_health", "1"}, {"suck_gold", "1"}}, kHealth);
    s.edits.resize(50);
    s.tick();
    EXPECT_EQ(s.edits.size(), kSuckerEditCap);
    EXPECT_EQ(s.field("DamageModelComponent", "hp"), "1.000000");  // once per tick, up to max_hp
    EXPECT_EQ(s.field("WalletComponent", "money"), "4000000000");
    // The ten taken are not taken again; the others are taken once the list has room.
    s.edits.clear();
    s.frame = 1;
    s.tick();
    EXPECT_EQ(s.edits.size(), 34u);
}

TEST(TickEntityPasses, GoldSoundOnlyAfterNineCellsSinceTheCountReset) {
    Suckers s({{"suck_gold", "1"}}, 0);
    // Five fresh gold cells under the sucker in each tick of gold.
    auto gold_tick = [&s](int frame) {
        s.frame = frame;
        s.world.set_transform(s.sucker, kOriginX + 20.0 * frame + 10, kOriginY + 100.0, 0, 1, 1);
        for (int dx = -2; dx <= 2; ++dx) s.cells[101 * 1024 + size_t(20 * frame + 10 + dx)] = kGold;
        s.tick();
    };
    gold_tick(0);
    gold_tick(1);
    gold_tick(2);
    EXPECT_EQ(s.sounds, (std::vector<int>{1, 2}));
    // More than 20 frames without gold: the count returns to 0 and the next run starts silent.
    s.frame = 23;
    s.world.set_transform(s.sucker, kOriginX + 900.0, kOriginY + 100.0, 0, 1, 1);
    s.tick();
    EXPECT_EQ(s.state.gold_suck_count, 0);
    gold_tick(24);
    EXPECT_EQ(s.sounds.size(), 2u);
    EXPECT_EQ(s.state.gold_suck_count, 5);
}

}  // namespace
}  // namespace kr
