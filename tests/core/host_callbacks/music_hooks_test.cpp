// The music hooks the tick and the scripts write through: the fade-out, the
// game over once per run, and the walk's memory of large blasts near the player.
#include <gtest/gtest.h>

#include <vector>

#include "audio/sounds/audio_state.h"
#include "core/glue/music_hooks.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/world_state.h"
#include "core/recording/simulation_recording.h"
#include "entities/entity_runtime.h"
#include "gpu/gpu_buffers.h"

namespace kr {
namespace {

// The hooks live inside the EntityRuntime, so the runtime has to be created before
// attach_music_hooks runs. The hooks write into the states held here, which is why the tests call
// through hooks() and then read audio and entities directly.
struct MusicFixture {
    AudioState audio;
    EntityWorldState entities;
    WorldState world;
    MappedBuffers mapped;
    SimulationFrame sim;
    std::vector<float> ctrl = std::vector<float>(kCtrlWords);

    MusicFixture() {
        entities.world = std::make_unique<EntityRuntime>(nullptr, nullptr);
        mapped.ctrlPtr = ctrl.data();
        attach_music_hooks(audio, entities, world, mapped, sim, nullptr);
    }
    EntityHostHooks& hooks() { return entities.world->hooks; }
};

TEST(MusicHooks, FadeOutAndGameOverOnce) {
    MusicFixture f;
    f.entities.world->set_frame(100);
    f.audio.music.music_instance = 7;
    f.hooks().fade_out_music(1.5);
    // Frame 100 plus 1.5 seconds at 60 frames each, 90 frames, gives 190.
    EXPECT_EQ(f.audio.music.no_music_until, 190);
    EXPECT_EQ(f.audio.music.phase, 2);

    f.hooks().trigger_game_over();
    EXPECT_TRUE(f.audio.music.game_over);
    EXPECT_EQ(f.entities.life.death_countdown, 150);
    // The countdown is moved off 150 first; otherwise a second trigger that restarted it would
    // leave the same value and go unnoticed.
    f.entities.life.death_countdown = 10;
    f.hooks().trigger_game_over();
    EXPECT_EQ(f.entities.life.death_countdown, 10) << "once per run";
}

TEST(MusicHooks, TheWalksLargeBlastsIntoTheMusicState) {
    MusicFixture f;
    const EventMusicServices music = event_music_services(f.audio.music);
    music.take_large_blast(33, 200);
    // The getter reads back what take_large_blast stored, so both work on the one music state
    // passed in.
    EXPECT_EQ(music.largest_blast_radius(), 33);
    EXPECT_EQ(f.audio.music.explosion_strength, 33);
    EXPECT_EQ(f.audio.music.explosion_frame, 200);
}

}  // namespace
}  // namespace kr
