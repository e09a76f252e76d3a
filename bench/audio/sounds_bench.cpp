// The per-tick sound work of the engine on a full entity table: the entity
// audio pass with no event due, one animation event that names the ground's
// material, and the music update with its creatures, affectors and sky rays.
// The client talks to a host that reports ready at once; the bench drains the
// ring itself, as the host would.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/audio_block.h"
#include "audio/audio_client.h"
#include "audio/audio_ring.h"
#include "audio/music_state.h"
#include "audio/sounds/entity_audio_pass.h"
#include "audio/sounds/music_update.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "gpu/ctrl_record.h"
#include "platform/shared_memory.h"
#include "world/biome_map.h"

namespace {

using namespace kr;

// Both are cell values and indices into the material table. Index 0 keeps a default entry for the
// empty cells, which is why the table is resized to 3.
constexpr uint32_t kRock = 1, kWater = 2;
constexpr float kPlayerX = 512, kPlayerY = 300;

// The engine's side of a run: a ready client, the entity world with a creature on every slot, the cells.
struct SoundWorld {
    // The body runs after all the members below are initialised, so the contexts already exist
    // while it fills the data they point at. The host is launched first; then the bench opens and
    // maps a block whose name ends in this process's id, which keeps two runs at the same time
    // apart.
    SoundWorld() {
        client.launch_host("/", KR_READY_AUDIO_HOST);
        memory.open("kr_audio_" + std::to_string(static_cast<unsigned long>(::getpid())));
        memory.map(kAudioBlockSize);
        block = static_cast<AudioBlock*>(memory.view());
        materials.materials.resize(3);
        materials.materials[kRock].cell_type = kCellSolid;
        materials.materials[kRock].props.emplace("audio_physics_material_solid", "rock");
        materials.materials[kWater].cell_type = kCellLiquid;
        // The player's place must match kPlayerX and kPlayerY, since position() answers with the
        // same constants.
        ctrl[kCtrlPlayerX] = kPlayerX;
        ctrl[kCtrlPlayerY] = kPlayerY;
        ctrl[kCtrlPlayerHp] = 4;
        ctrl[kCtrlPlayerFlight] = 1;
        ctrl[kCtrlPlayerAir] = 1;
        // A floor under everyone, a ceiling above the player and water over the floor.
        for (int x = 0; x < 1024; ++x) cells[size_t(400) * 1024 + size_t(x)] = kRock;
        // Rows count downwards. The water in row 399 lies directly on the rock of row 400, and the
        // creatures are placed at y 398, one row above the water.
        for (int x = 0; x < 1024; ++x) cells[size_t(399) * 1024 + size_t(x)] = kWater;
        // The ceiling is 40 cells wide, x 492 to 531, and stands 20 rows above the player at (512,
        // 300).
        for (int x = 492; x < 532; ++x) cells[size_t(280) * 1024 + size_t(x)] = kRock;
        // The fixed seed gives the same spread of creatures in each run, so timings can be
        // compared.
        std::mt19937 place(7);
        for (uint32_t slot = 0; slot < kEntitySlots; ++slot) {
            const int id = world.create_entity("creature");
            world.create_component(id, "AudioComponent", {{"event_root", "creature"}});
            world.create_component(id, "GenomeDataComponent", {});
            slot_entities[slot] = id;
            EntityState& r = records[slot];
            r.st.x = slot == 0 ? 3 : 1;
            r.st.w = ent_flag::grounded;
            // place() % 400 is 0 to 399, so x runs from 312 to 711 around the player's 512.
            r.a.x = kPlayerX + float(place() % 400) - 200;
            r.a.y = 398;
            r.ex8.y = slot % 3 == 0 ? 1 : 2;
            r.x.w = 1000;
            if (slot == 0) world.set_player(id);
        }
        // The loops go to slots 1 to 256. The + 1 skips slot 0, whose entity is the player; the
        // table therefore needs at least 257 slots.
        for (int i = 0; i < 256; ++i) {
            const int loop = world.create_component(slot_entities[size_t(i) + 1], "AudioLoopComponent",
                                                    {{"event_name", "creature/hum"}});
            update_audio_loop(sounds, loop, 1, 1);
        }
        // The affectors stand at x 512 to 611 on the player's row, so the farthest is 99 cells
        // away and all are inside their fade range of 300.
        for (int i = 0; i < 100; ++i) {
            const int id = world.create_entity("affector");
            world.create_component(id, "MusicEnergyAffectorComponent", {{"energy_target", "0.3"}, {"fade_range", "300"}});
            placed[id] = WorldPoint{kPlayerX + i, kPlayerY};
        }
        biome.name = "cavern";
        biome.audio_music_2 = "cavern";
        biome.audio_ambience = "ambience_cave";
        // Takes out whatever the set-up pushed, so the first timed drain doesn't pay for it.
        drain();
    }
    // The destructor's body runs before any member is destroyed, so the client shuts down while
    // the mapping and the tables still exist.
    ~SoundWorld() { client.shutdown(); }

    // Hands out pointers into cells and records without copying them. They hold only while neither
    // vector is resized, and both keep their size after construction.
    ReadBacks reads() const {
        ReadBacks r;
        r.cells_read = true;
        r.cells = cells.data();
        r.entities = reinterpret_cast<const uint8_t*>(records.data());
        r.entity_slots = kEntitySlots;
        return r;
    }
    // The affectors stand in a row right of the player; everyone else is at the player.
    WorldPoint position(int entity) const {
        const auto it = placed.find(entity);
        return it != placed.end() ? it->second : WorldPoint{kPlayerX, kPlayerY};
    }
    // The bench stands in for the host as the ring's reader. Without this call after each update
    // the commands would pile up in the ring over the iterations.
    void drain() {
        AudioCommand c{};
        while (audio_ring_take(*block, c)) benchmark::DoNotOptimize(c);
    }

    // The order of declaration matters, because members are initialised from top to bottom: sounds
    // is built from the client, loops and world above it, animation from sounds, and entity_audio
    // from animation. The lambdas also capture this, so the object must stay at one address.
    AudioClient client;
    SharedMemory memory;
    AudioBlock* block = nullptr;
    AudioLoopTable loops;
    EntityRuntime world{nullptr, nullptr};
    int window_x = 0, window_y = 0;
    bool unloading = false, present = true, filled = true;
    std::unordered_map<int, WorldPoint> placed;
    EntitySoundContext sounds{client, loops, &world, [this](int e) { return position(e); }, window_x, window_y,
                              unloading};
    std::vector<EntityState> records = std::vector<EntityState>(kEntitySlots);
    std::vector<uint32_t> cells = std::vector<uint32_t>(1024 * 576, 0);
    std::vector<int> slot_entities = std::vector<int>(kEntitySlots, 0);
    std::array<float, kCtrlWords> ctrl{};
    MaterialTable materials;
    AudioMaterialRelations relations{{"rock", {{"creature", "rock"}}}};
    std::mt19937 animation_rng{20823}, music_rng{kMusicSeed};
    AnimationSoundContext animation{sounds, [this] { return reads(); }, ctrl.data(), &materials, relations,
                                    animation_rng};
    EntityAudioMemory memory_of_slots;
    EntityAudioContext entity_audio{animation, memory_of_slots, slot_entities, present};
    BiomeInfo biome;
    MusicTrackTable tracks{{"cavern", {"event:/music/cavern/01", "event:/music/cavern/02"}}};
    MusicState music;
    MusicSky sky;
    MusicContext music_context{client,   &world, present, filled, tracks, ctrl.data(),
                               [this](double, double) { return &biome; },
                               music,     sky,    [this] { return reads(); }, slot_entities,
                               [this](int e) { return position(e); }, music_rng, &materials};
};

// Built on the first call and shared by the three benches, since the set-up is far larger than one
// update. Changes to loops, music and the random generators carry over from one bench to the next.
SoundWorld& sound_world() {
    static SoundWorld w;
    return w;
}

void BM_EntityAudioPass(benchmark::State& state) {
    SoundWorld& w = sound_world();
    // The library may call this function several times while it settles the iteration count. Each
    // call starts again at frame 101, on the same world.
    int tick = 100;
    for (auto _ : state) {
        w.world.set_frame(++tick);
        update_entity_audio(w.entity_audio);
        // The drain is inside the timed loop, so its cost is part of the result.
        w.drain();
    }
    // To be read against the 256 loops that the set-up passed to update_audio_loop.
    state.counters["loops"] = double(w.loops.size());
}
BENCHMARK(BM_EntityAudioPass)->Unit(benchmark::kMillisecond);

void BM_AnimationEventWithGroundProbe(benchmark::State& state) {
    SoundWorld& w = sound_world();
    const SpriteAnimEvent step{0, "footstep", true, 1, 0};
    for (auto _ : state) {
        // Slot 1 holds an ordinary creature, marked as grounded and standing just above the water
        // and the rock, so there is ground below it to probe.
        play_animation_event_sound(w.animation, w.slot_entities[1], 1, step);
        w.drain();
    }
}
BENCHMARK(BM_AnimationEventWithGroundProbe)->Unit(benchmark::kMicrosecond);

void BM_MusicUpdate(benchmark::State& state) {
    SoundWorld& w = sound_world();
    int tick = 100;
    for (auto _ : state) {
        w.world.set_frame(++tick);
        // The frame number is set before the update, so each update sees a new tick, as in a
        // running game.
        update_music(w.music_context);
        w.drain();
    }
}
BENCHMARK(BM_MusicUpdate)->Unit(benchmark::kMillisecond);

}  // namespace
