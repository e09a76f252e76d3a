#pragma once
// A small world for the music tests: the client on the ready host, an entity
// world, a player in the middle of a window of cells, creature records on
// their slots and a biome of the test's making.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "audio/music_state.h"
#include "audio/sounds/music_update.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/entity_test_support.h"
#include "gpu/ctrl_record.h"
#include "read_back_fixture.h"
#include "sound_ring.h"
#include "world/biome_map.h"

namespace kr::test {

class MusicWorld : public ::testing::Test {
protected:
    static constexpr int kWindowX = 1000, kWindowY = 200;     // the read-back's origin
    static constexpr float kPlayerX = 1512, kPlayerY = 500;  // cell (512, 300) of the window
    static constexpr uint32_t kRock = 1;

    void SetUp() override {
        ASSERT_TRUE(ring.start(client));
        ctrl[kCtrlPlayerX] = kPlayerX;
        ctrl[kCtrlPlayerY] = kPlayerY;
        ctrl[kCtrlPlayerHp] = 4;
        biome.name = "cavern";
        biome.audio_music_2 = "cavern";
        biome.audio_ambience = "ambience_cave";
        materials.materials.resize(2);
        materials.materials[kRock].cell_type = kCellSolid;
        records.reserve(kEntitySlots);
        records[0].st.x = 3;  // the player
        records[0].ex8.y = 1;
    }
    void TearDown() override { client.shutdown(); }

    ReadBacks reads() const { return read_backs_of(records, cells, kWindowX, kWindowY); }

    // One update at the next tick; the commands it queued.
    std::vector<std::string> update() {
        rt.set_frame(++tick);
        update_music(context);
        return ring.take();
    }
    // n updates; the commands of the last.
    std::vector<std::string> updates(int n) {
        std::vector<std::string> last;
        for (int i = 0; i < n; ++i) last = update();
        return last;
    }

    // An entity with a GenomeDataComponent on the next slot: a creature of the herd (player's is 1).
    EntityState& creature(float dx, float dy, int herd, float hp = 1) {
        const int id = rt.create_entity("creature");
        rt.create_component(id, "GenomeDataComponent", {});
        slot_entities[records.size()] = id;
        EntityState& r = records.emplace_back();
        r.st.x = 1;
        r.a.x = kPlayerX + dx;
        r.a.y = kPlayerY + dy;
        r.ex8.y = herd;
        r.x.w = int32_t(hp * 1000);
        r.ai.x = r.ai.y = 300;
        return r;
    }
    int tagged(const std::string& tag, double dx, double dy) {
        const int id = rt.create_entity("marker");
        rt.add_tag(id, tag);
        at[id] = {kPlayerX + dx, kPlayerY + dy};
        return id;
    }
    void fill_cells(uint32_t material) { std::fill(cells.begin(), cells.end(), material); }

    AudioClient client;
    SoundRing ring;
    std::unique_ptr<Wak> wak = make_archive({});
    RecordingScriptHost script;
    EntityRuntime rt{wak.get(), &script};
    bool present = true, filled = true;
    MusicTrackTable tracks{{"cavern", {"event:/music/cavern/01", "event:/music/cavern/02"}},
                           {"meadow", {"event:/music/meadow/01"}}};
    std::array<float, kCtrlWords> ctrl{};
    BiomeInfo biome;
    const BiomeInfo* here = &biome;
    MusicState music;
    MusicSky sky;
    std::vector<EntityState> records = std::vector<EntityState>(1);
    std::vector<uint32_t> cells = std::vector<uint32_t>(1024 * 576, 0);
    std::vector<int> slot_entities = std::vector<int>(kEntitySlots, 0);
    std::map<int, WorldPoint> at;
    std::mt19937 rng{kMusicSeed};
    MaterialTable materials;
    int tick = 1000;
    MusicContext context{client,
                         &rt,
                         present,
                         filled,
                         tracks,
                         ctrl.data(),
                         [this](double, double) { return here; },
                         music,
                         sky,
                         [this] { return reads(); },
                         slot_entities,
                         [this](int entity) {
                             const auto it = at.find(entity);
                             return it == at.end() ? WorldPoint{} : it->second;
                         },
                         rng,
                         &materials};
};

}  // namespace kr::test
