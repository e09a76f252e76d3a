/*
 * Builds pieces, bodies and fixtures for the world tests and keeps no state outside the world
 * passed in. add_box chains the steps in the order they need: the body first, then a fixture
 * attached by its index. The body builders return that index, which tests use to look into the
 * world's arrays.
 */
#pragma once
// Small builders for the CPU world tests.
#include <vector>

#include "physics/cpu/world.h"

namespace kerva::cpu::testing {

inline constexpr double tick = double(1.0f / 60.0f);
// The skin radius that the physics system gives every polygon.
inline constexpr double skin = double(0.01f);

inline FixturePiece box_piece(double hw, double hh, Vec2 centre = {}, double radius = skin) {
    FixturePiece p;
    p.radius = radius;
    p.vertices = {{centre.x - hw, centre.y - hh},
                  {centre.x + hw, centre.y - hh},
                  {centre.x + hw, centre.y + hh},
                  {centre.x - hw, centre.y + hh}};
    return p;
}

inline FixturePiece circle_piece(double r, Vec2 centre = {}) {
    FixturePiece p;
    p.vertices = {centre};
    p.radius = r;
    return p;
}

inline int add_body(WorldToi& w, BodyType type, Vec2 pos, double angle = 0.0) {
    BodyDef def;
    def.type = type;
    def.position = pos;
    def.angle = angle;
    return w.create_body(def);
}

// Passes on the result of create_fixture, which is -1 for a refused piece. add_box drops it and
// returns the body's index either way.
inline int add_fixture(WorldToi& w, int body, FixturePiece piece, double density = 1.0, double friction = 0.6) {
    WorldFixture f;
    f.pieces = {std::move(piece)};
    f.density = density;
    f.friction = friction;
    return w.create_fixture(body, std::move(f), {});
}

inline int add_box(WorldToi& w, BodyType type, Vec2 pos, double hw, double hh, double density = 1.0) {
    const int b = add_body(w, type, pos);
    add_fixture(w, b, box_piece(hw, hh), density);
    return b;
}

// Positive y is down here, so things resting on a ground box have a smaller y than the ground.
inline WorldToi game_world() {
    WorldToi w;
    w.gravity = {0.0, 12.0};
    return w;
}

}  // namespace kerva::cpu::testing
