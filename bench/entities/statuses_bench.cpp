// The tick's status work over many creature slots: the game-effects pass with
// nothing changed, the stains of sprited creatures at their 1-in-16 stagger,
// and the torches and move animations.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "behaviours/entity_stains.h"
#include "behaviours/move_animations.h"
#include "behaviours/slot_effects.h"
#include "behaviours/torches.h"
#include "status_fixture.h"

namespace kr {
namespace {

// 1,000 walkers, each fifth with an effect; one warm-up tick writes their lanes.
void BM_GameEffectsUnchanged(benchmark::State& state) {
    // The states object lives across calls, which lets a later pass compare with what the first
    // one left.
    test::SlotsFixture f;
    SlotEffectStates states;
    const int player = f.add_entity(test::record_of_kind(EntityKind::player));
    f.world.set_player(player);
    const char* effects[] = {"MOVEMENT_FASTER", "PROTECTION_FIRE", "BERSERK", "CHARM"};
    for (int i = 0; i < 1000; ++i) {
        const int c = f.add_entity(test::record_of_kind(EntityKind::walker));
        f.world.create_component(c, "DamageModelComponent", {{"hp", "1"}});
        // 200 walkers get an effect, 50 of each kind: walker 15 takes CHARM and walker 20 starts
        // over with MOVEMENT_FASTER.
        if (i % 5 == 0) f.world.create_component(c, "GameEffectComponent", {{"effect", effects[(i / 5) % 4]}});
    }
    GameEffectsContext c{.slots = f.slots, .states = states};
    run_game_effects(c);
    // Drops the uploads of the warm-up pass. The check after the loop expects an empty list, so
    // without this it would report them as uploads of an unchanged tick.
    f.pending.clear();
    for (auto _ : state) run_game_effects(c);
    if (!f.pending.empty()) state.SkipWithError("an unchanged tick uploaded");
}
BENCHMARK(BM_GameEffectsUnchanged)->Unit(benchmark::kMillisecond);

// 200 creatures of a 12 x 8 opaque sprite in the window, a frame per iteration.
void BM_StainsOf200(benchmark::State& state) {
    test::StatusFixture s;
    const int player = s.f.add_entity(test::record_of_kind(EntityKind::player, 300, 300));
    s.f.world.set_player(player);
    // One leading entry and then the 12 x 8 = 96 pixels of the sprite, which is why the sprite's
    // offset is 1. The 200 sprites share these pixels.
    s.f.table.atlas.assign(1 + 96, 0xFF000000u);
    for (int i = 0; i < 200; ++i) {
        const int slot = s.f.add(test::record_of_kind(EntityKind::walker, 100.0f + float(i * 4), 300));
        // The sprite refers to its creature by slot, so the slot is what add returns here, and its
        // entity is filled in by hand.
        s.f.slot_entities[size_t(slot)] = s.f.world.create_entity("");
        SpriteInstance sprite;
        sprite.slot = slot;
        sprite.stand = {.offset = 1, .width = 12, .height = 8};
        sprite.offset_x = 6;
        sprite.offset_y = 8;
        s.f.table.sprites.push_back(sprite);
    }
    std::mt19937 rng{99};
    StainsContext c{.slots = s.f.slots, .statuses = &s.statuses, .rng = rng};
    // Water lies on each seventh diagonal and the rest is material 0: 103, 303 sums to 406, a
    // multiple of 7, and is water, while 100, 300 is not.
    c.material_at = [](int x, int y) { return (x + y) % 7 == 0 ? test::kWaterIndex : 0; };
    c.materials = &s.materials;
    int frame = 6;
    for (auto _ : state) {
        // The frame has to advance, because the stagger spreads the creatures over 16 frames; a
        // fixed number would leave the others out of the measurement.
        s.f.frame = frame++;
        run_stains(c);
    }
}
BENCHMARK(BM_StainsOf200)->Unit(benchmark::kMillisecond);

// 500 walking creatures, 100 of them torches over a read-back of air.
void BM_TorchesAndMoveAnimations(benchmark::State& state) {
    test::SlotsFixture f;
    f.add(test::record_of_kind(EntityKind::player));
    for (int i = 0; i < 500; ++i) {
        EntityState e = test::record_of_kind(EntityKind::walker, 10.0f + float(i), 100);
        e.st.w = ent_flag::grounded;
        // Odd creatures get 0.5 and even ones 0. As torches are each fifth creature, 50 of the 100
        // fall in either half.
        e.a.z = i % 2 ? 0.5f : 0;
        const int c = f.add_entity(e);
        if (i % 5 == 0) {
            f.world.create_component(c, "TorchComponent", {});
            f.world.create_component(c, "LightComponent", {{"_tags", "fire"}});
        }
    }
    std::vector<uint32_t> cells(1024 * 576, 0);
    std::mt19937 torch_rng{99};
    std::vector<EditRecord> edits;
    MoveAnimationState moves;
    CreatureState creatures;
    // Accepts each request and plays nothing, so the time holds the choice of animation but no
    // playback.
    const PlayEntityAnimation play = [](int, int, const std::string&, int, bool) { return true; };
    const std::optional<std::string> track;
    for (auto _ : state) {
        TorchesContext t{.slots = f.slots, .cells = cells.data(), .rng = torch_rng, .edits = edits};
        run_torches(t);
        MoveAnimationsContext m{.slots = f.slots, .state = moves, .creatures = creatures, .play = play, .track = track};
        run_move_animations(m);
        // Advanced after both passes, so the torches and the move animations of one iteration see
        // the same frame.
        ++f.frame;
    }
}
BENCHMARK(BM_TorchesAndMoveAnimations)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kr
