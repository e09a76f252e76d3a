#pragma once
// A small physics world for the PhysSystem tests: four materials (empty, rock,
// sand that never becomes a collider, water), a cell window at the world
// origin and square bodies cut from solid images.
#include <cstdint>
#include <vector>

#include "physics/phys_system.h"
#include "physics/rigid_shape.h"

namespace kr::test {

inline constexpr uint32_t kEmpty = 0, kRock = 1, kLooseSand = 2, kWater = 3;

inline std::vector<phys::MaterialPhys> test_materials() {
    std::vector<phys::MaterialPhys> m(4);
    m[kRock].collides = 1;
    m[kLooseSand].collides = 1;
    m[kLooseSand].powder = 1;
    m[kLooseSand].never_collider = 1;
    m[kWater].liquid = 1;
    return m;
}

struct PhysWorld {
    static constexpr int kW = 256, kH = 256;

    phys::PhysSystem sys;
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(kW) * kH, kEmpty);
    std::vector<uint32_t> age = std::vector<uint32_t>(size_t(kW) * kH, 0);
    int x0 = 0, y0 = 0;

    PhysWorld() {
        sys.switches = {};
        sys.set_materials(test_materials());
    }

    void set_cell(int x, int y, uint32_t m) { cells[size_t(y - y0) * kW + size_t(x - x0)] = m; }
    void fill_rows(int from_y, int to_y, uint32_t m) {
        for (int y = from_y; y < to_y; ++y)
            for (int x = x0; x < x0 + kW; ++x) set_cell(x, y, m);
    }
    void step(int ticks = 1) {
        for (int i = 0; i < ticks; ++i) sys.step(cells.data(), x0, y0, kW, kH, age.data());
    }
    // New chunks wait 15 ticks in view: afterwards every chunk of the window
    // has its colliders and bodies inside it move.
    void build_terrain() { step(16); }
    // A shape of a solid side x side image; returns its shape id.
    int square_shape(int side) {
        const std::vector<uint32_t> argb(size_t(side) * side, 0xFF808080u);
        return sys.add_shape(*make_rigid_shape(argb.data(), side, side), -1);
    }
    // A slot whose body's top-left corner (its pivot) starts at (x, y).
    int add_square(int slot, int shape, double x, double y) {
        sys.set_body(slot, shape, 0.0, 0.0, x, y);
        return slot;
    }
};

}  // namespace kr::test
