#pragma once
// The single test hooks that run_spawn_test_hooks and run_test_hooks call in
// their order; each returns at once unless its frame is due.
#include "core/testing/test_hooks.h"

namespace kr {

// The entity hooks need w.world.
void test_spawn_hook(const TestSpawnSwitch& s, TestHookWorld& w);
void test_shot_hook(const TestShotSwitch& s, TestHookWorld& w);
void list_file_hook(const ListFileSwitch& s, TestHookWorld& w);
void test_hit_hook(const TestHitSwitch& s, TestHookWorld& w);
// Needs w.world and w.bodies; blasts through w.body_blast.
void blast_spawn_hook(const BlastSpawnSwitch& s, TestHookWorld& w);
void fire_test_hook(const FireTestSwitch& s, TestHookWorld& w);
// The shot hooks need w.shoot_single; the bounce report also w.materials.
void bounce_fx_hook(const BounceFxSwitch& s, TestHookState& state, TestHookWorld& w);
void bomb_at_hook(const BombAtSwitch& s, TestHookWorld& w);

}  // namespace kr
