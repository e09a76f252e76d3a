#pragma once
// Mass, centre and rotational inertia of a body from its fixtures' pieces.
#include <span>
#include <vector>

#include "physics/cpu/geometry.h"
#include "physics/cpu/piece.h"
#include "physics/cpu/world_records.h"

namespace kerva::cpu {

struct MassRow {
    double mass = 0.0;
    Vec2 centre;
    double inertia = 0.0;  // about the body origin
    bool valid = false;
    double density = 0.0;
};

MassRow piece_mass_row(const FixturePiece& piece, double density);

struct CombinedMass {
    bool ok = true;
    double inv_mass = 0.0;
    double inv_inertia = 0.0;
    Vec2 local_centre;
    Vec2 centre;
    Vec2 velocity;
};

CombinedMass combine_mass_data(std::span<const MassRow> rows, BodyType type, bool fixed_rotation,
                               const Xform& transform, Vec2 old_centre, Vec2 velocity, double angular_velocity);

}  // namespace kerva::cpu
