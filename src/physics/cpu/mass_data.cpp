// Mass rows of pieces and their combination into a body's mass data.
#include "physics/cpu/mass_data.h"

#include "physics/cpu/manifold.h"

namespace kerva::cpu {

MassRow piece_mass_row(const FixturePiece& piece, double density) {
    MassRow row;
    row.density = density;
    const std::size_t n = piece.vertices.size();
    if (n == 1) {
        const double r = piece.radius;
        const Vec2 p = piece.vertices[0];
        row.mass = density * 3.14159265359 * r * r;
        row.centre = p;
        // Half m r squared about the circle's own centre, moved to the body origin by the parallel
        // axis theorem. Mass 2, radius 1 and centre (3, 0) give 2 * (0.5 + 9) = 19.
        row.inertia = row.mass * (0.5 * r * r + length_sq(p));
        row.valid = true;
    } else if (n == 2) {
        // An edge has no area, so mass and inertia stay 0, yet the row is valid and does not fail
        // the body.
        row.centre = 0.5 * (piece.vertices[0] + piece.vertices[1]);
        row.valid = true;
    } else {
        const PolygonMass pm = compute_polygon_mass(piece.vertices, density);
        row.mass = pm.mass;
        row.centre = pm.centre;
        row.inertia = pm.inertia;
        row.valid = pm.valid;
    }
    return row;
}

CombinedMass combine_mass_data(std::span<const MassRow> rows, BodyType type, bool fixed_rotation,
                               const Xform& transform, Vec2 old_centre, Vec2 velocity, double angular_velocity) {
    CombinedMass out;
    out.centre = xform_origin(transform);
    out.velocity = velocity;
    if (type != BodyType::dynamic) return out;

    double mass = 0.0;
    double inertia_sum = 0.0;
    Vec2 centre_sum;
    for (const MassRow& row : rows) {
        // Skipped before the validity test, so a degenerate piece without density is harmless.
        if (row.density == 0.0) continue;
        if (!row.valid) {
            // The other fields are incomplete once ok is false.
            out.ok = false;
            return out;
        }
        mass += row.mass;
        centre_sum += row.mass * row.centre;
        inertia_sum += row.inertia;
    }
    if (mass > 0.0) {
        out.inv_mass = 1.0 / mass;
        out.local_centre = (1.0 / mass) * centre_sum;
    } else {
        // A dynamic body must still respond to forces, so it gets unit mass.
        mass = 1.0;
        out.inv_mass = 1.0;
        out.local_centre = centre_sum;
    }
    if (inertia_sum > 0.0 && !fixed_rotation) {
        // Moves the inertia from the body origin to the mass centre. The negated test below also
        // catches NaN.
        const double inertia = inertia_sum - mass * length_sq(out.local_centre);
        if (!(inertia > 0.0)) {
            out.ok = false;
            return out;
        }
        out.inv_inertia = 1.0 / inertia;
    }
    out.centre = apply(transform, out.local_centre);
    // Keeps the rigid motion unchanged when the centre moves: at angular velocity 2, a shift of
    // (1, 0) adds 2 to velocity.y.
    out.velocity.x -= angular_velocity * (out.centre.y - old_centre.y);
    out.velocity.y += angular_velocity * (out.centre.x - old_centre.x);
    return out;
}

}  // namespace kerva::cpu
