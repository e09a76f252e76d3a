#pragma once
// An explosion dug into the cells at a point: a record of the frame's cell
// edits for the edits kernel, and the push and blast of the rigid bodies
// around it.
#include <functional>
#include <vector>

#include "gpu/edits_record.h"

namespace kr {

// Explosions a frame's cell-edit list takes from dig_explosion.
inline constexpr size_t kDugExplosionLimit = 64;
// Up to this radius the edits kernel digs the explosion itself (mode 2); a larger one is handed on halved.
inline constexpr float kDugExplosionFullRadius = 64.0f;

struct DigWorld {
    std::vector<EditRecord>* edits = nullptr;  // the frame's cell edits
    bool automated = false;                    // --frames given: one line per explosion
    // Rigid bodies within the radius pushed away: (x, y, radius, strength). Empty: no bodies.
    std::function<void(double x, double y, double radius, double strength)> radial_impulse = {};
    // Rigid-body pixels blasted: (x, y, radius, durability, energy, reach). Empty: no bodies.
    std::function<void(double x, double y, double radius, double durability, double energy, double reach)> body_blast{};
};

// The cell record of an explosion: mode 2 with no material up to 64 cells, else half the radius in mode 0.
EditRecord dug_explosion_record(double x, double y, double radius, double durability);

void dig_explosion(const DigWorld& w, double x, double y, double radius, double durability);

}  // namespace kr
