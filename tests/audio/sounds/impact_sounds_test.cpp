// The impact sounds over a client whose ring the test reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/sounds/impact_sounds.h"
#include "sound_ring.h"

namespace kr {
namespace {

using Lines = std::vector<std::string>;

// Checks which impacts turn into sound commands and which stay silent. Both tests start a client
// on the ready host, play impacts through this small table and read the queued commands back from
// the ring. The table holds a material with an entry for itself, one whose own entry is empty and
// one without an entry for itself, so the sounding and the silent paths both run.
const AudioMaterialRelations kRelations = {
    {"rock", {{"rock", "collision/rock"}, {"player", "rock"}}},
    {"wood", {{"wood", ""}}},
    {"sand", {{"rock", "collision/sand"}}},
};

struct Impact {
    int tick;
    float x, y;
};

TEST(EntityAudioPass, ImpactsOfOneMaterialKeepApartInTimeAndSpace) {
    const struct {
        const char* label;
        std::vector<Impact> impacts;
        size_t sounds;
    } cases[] = {
        {"same spot 11 ticks apart", {{100, 10, 10}, {111, 10, 10}}, 1},
        {"same spot 12 ticks apart", {{100, 10, 10}, {112, 10, 10}}, 2},
        {"64 px apart on one tick", {{100, 10, 10}, {100, 74, 10}}, 2},
        {"63.9 px apart on one tick", {{100, 10, 10}, {100, 73.9f, 10}}, 1},
        {"first on tick 0, which counts as never", {{0, 10, 10}, {1, 10, 10}}, 2},
    };
    for (const auto& c : cases) {
        AudioClient client;
        test::SoundRing ring;
        ASSERT_TRUE(ring.start(client));
        // The memory is what holds a repeat back, so each case begins with an empty one: ticks 100
        // and 111 at one spot give one sound, 100 and 112 give two.
        ImpactMemories memory;
        for (const Impact& i : c.impacts)
            play_impact_sound(client, kRelations, memory, i.tick, "rock", 2.0f, 50.0f, i.x, i.y);
        size_t starts = 0;
        for (const std::string& line : ring.take()) starts += line.starts_with("start event:/collision/rock ");
        EXPECT_EQ(starts, c.sounds) << c.label;
        // The block's name comes from the process id, so this client ends before the next case
        // opens the same name.
        client.shutdown();
    }
}

TEST(EntityAudioPass, AnImpactTakesTheDiagonalEntryWithItsScaledParameters) {
    AudioClient client;
    test::SoundRing ring;
    ASSERT_TRUE(ring.start(client));
    ImpactMemories memory;
    play_impact_sound(client, kRelations, memory, 5, "rock", 2.0f, 50.0f, 3, 4);
    EXPECT_EQ(ring.take(),
              (Lines{"start event:/collision/rock #1", "param #1 intensity 0.5", "param #1 size 0.3", "release #1"}));
    // Off the diagonal, an empty entry, an unknown or empty name: silent and not remembered.
    for (const char* name : {"sand", "wood", "glass", ""})
        play_impact_sound(client, kRelations, memory, 6, name, 1, 1, 3, 4);
    EXPECT_EQ(ring.take(), Lines{});
    // The one entry is the rock impact of tick 5.
    EXPECT_EQ(memory.size(), 1u);
    client.shutdown();
}

}  // namespace
}  // namespace kr
