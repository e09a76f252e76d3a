// The test hooks that shoot GPU projectiles of their own: the bounce-effect
// test with its cell reports, and the bomb.
#include <cstdio>

#include "core/testing/single_test_hooks.h"

namespace kr {

namespace {

constexpr const char* kBounceFile = "data/entities/projectiles/deck/bounce_explosion.xml";
constexpr const char* kBombFile = "data/entities/projectiles/bomb.xml";

}  // namespace

void bounce_fx_hook(const BounceFxSwitch& s, TestHookState& state, TestHookWorld& w) {
    if (w.frame <= s.frame) {
        state.bounce_x = double(w.player_x) + s.dx;
        state.bounce_y = double(w.player_y) + s.dy;
    }
    if (w.materials && (w.frame == s.frame || w.frame == s.second - 1 || w.frame == s.second + 10))
        std::fputs(bounce_fx_text(w.reads, *w.materials, state.bounce_x, state.bounce_y, w.frame).c_str(), stdout);
    if (w.frame == s.frame || w.frame == s.second)
        w.shoot_single(kBounceFile, float(state.bounce_x), float(state.bounce_y), 0, 0, 1, 1, 1);
}

void bomb_at_hook(const BombAtSwitch& s, TestHookWorld& w) {
    if (w.frame != s.frame) return;
    w.shoot_single(kBombFile, float(w.spawn_x + s.dx), float(w.spawn_y + s.dy), s.vx / 60, s.vy / 60, 1, 1, 0);
}

}  // namespace kr
