// Explosions that push bodies (and break their nails) and the nails that hold
// bodies to the ground.
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "physics/phys_system.h"

namespace kr::phys {

using namespace kerva::cpu;

namespace {

constexpr double kPixelsPerUnit = 10.0;
constexpr double kFloatEpsilon = 1.1920929e-7;

}  // namespace

// Positions are in world units while radius is in pixels, and scale converts between them. The
// seed advances only for a body that is within reach, so the random torques depend on the order in
// which bodies are passed in.
ExplosionPush explosion_push(double bx, double by, double ex, double ey, double mass, double radius,
                             double edge_strength, double centre_strength, int mode, uint8_t enabled_a,
                             uint8_t enabled_b, double scale, uint32_t& seed) {
    ExplosionPush out;
    if (!enabled_a || !enabled_b || mode == 0) return out;
    if (radius < 0.0 || scale <= 0.0) throw std::invalid_argument("unsupported explosion radius/scale");
    const double a = radius / scale;
    Vec2 dir{bx - ex, by - ey};
    double d = length(dir);
    // Dividing by a distance this small would blow up. The direction keeps its nearly zero length,
    // so a body at the very centre gets practically no force, only the random torque.
    if (d < kFloatEpsilon) {
        d = 0.0;
    } else {
        dir = {dir.x / d, dir.y / d};
    }
    if (d > a) return out;
    out.applied = true;
    // Falls from 1 at the centre to 0 at the edge. With radius 50 and scale 10 the reach is 5, so
    // a distance of 2.5 gives 0.5; strengths of 2 at the edge and 10 at the centre then give 6. A
    // zero radius is handled apart to avoid 0 / 0.
    const float e = a == 0.0 ? 1.0f : 1.0f - float(d) / float(a);
    if (mode == 2) {
        const double s = edge_strength + (centre_strength - edge_strength) * double(e);
        double fx = s * dir.x, fy = s * dir.y;
        // Scaling the force by a mass below 1 limits a light body to the acceleration a body of
        // mass 1 would get.
        if (mass < 1.0) {
            fx *= mass;
            fy *= mass;
        }
        out.fx = fx / scale * 3600.0;
        out.fy = fy / scale * 3600.0;
        out.wake = true;
        out.torque = (ex - bx) * out.fy - (ey - by) * out.fx;
    }
    seed = seed * 214013u + 2531011u;
    // The 15 bits taken from the seed map 0..32767 onto -15..15. A seed of 0 becomes 2531011,
    // whose bits give 38 and a torque of about -14.97.
    if (mode == 2) out.torque += double(float((seed >> 16) & 0x7FFFu) / 32767.0f * 30.0f - 15.0f);
    return out;
}

void PhysSystem::apply_explosions(const Window& win) {
    for (const PhysExplosion& e : explosions) {
        for (size_t i = 0; i < slots.size(); ++i) {
            BodySlot& s = slots[i];
            if (s.body < 0) continue;
            WorldBody& b = world_.bodies[size_t(s.body)];
            const double bx = b.sweep.c.x * kPixelsPerUnit, by = b.sweep.c.y * kPixelsPerUnit;
            const double d = std::hypot(bx - e.x, by - e.y);
            if (d > e.radius) continue;
            // The line from the blast to the body is sampled about once per pixel, leaving out
            // both ends. A distance of 3.7 gives n = 3 and samples at k = 1 and 2; below 2 nothing
            // is sampled and the body counts as exposed.
            const int n = int(d);
            bool shielded = false;
            for (int k = 1; k < n && !shielded; ++k) {
                const int px = int(std::floor(e.x + (bx - e.x) * k / n));
                const int py = int(std::floor(e.y + (by - e.y) * k / n));
                shielded = solid(win, px, py);
            }
            if (shielded) continue;
            // A body with zero inverse mass is treated as having mass 1, both for the push and for
            // the nail's load.
            const double mass = b.inv_mass > 0.0 ? 1.0 / b.inv_mass : 1.0;
            const ExplosionPush push =
                explosion_push(b.sweep.c.x, b.sweep.c.y, e.x / kPixelsPerUnit, e.y / kPixelsPerUnit, mass, e.radius,
                               e.edge_strength, e.centre_strength, 2, 1, 1, kPixelsPerUnit, push_seed);
            if (!push.applied) continue;
            if (s.nailed) {
                // A nail without a positive break strength cannot be broken by a blast, and its
                // body receives no push at all.
                if (s.nail_break <= 0.0) continue;
                const double gy = world_.gravity.y;
                const double load = std::sqrt(push.fx * push.fx + (push.fy + mass * gy) * (push.fy + mass * gy));
                // The load is the push combined with the body's weight. For mass 1 and a break
                // strength of 2 it must exceed 320; otherwise the nail holds and the push is
                // discarded.
                if (!(load > mass * 160.0 * s.nail_break)) continue;
                nail_releases.push_back({int32_t(i), b.transform.x * kPixelsPerUnit + s.nail_x,
                                         b.transform.y * kPixelsPerUnit + s.nail_y});
                s.nailed = 0;
                make_dynamic(s);
            }
            // Forces add up, so several explosions in one call act together, and a body just torn
            // off its nail gets the push that broke it.
            b.force += Vec2{push.fx, push.fy};
            b.torque += push.torque;
            if (push.wake) world_.set_awake(s.body, true);
        }
    }
    explosions.clear();
}

// The tick is not tested here, so the caller has to choose the moment. These releases are not
// entered in nail_releases.
void PhysSystem::release_nails_at_tick_100() {
    for (BodySlot& s : slots) {
        if (!s.nailed || s.body < 0 || s.frozen) continue;
        s.nailed = 0;
        make_dynamic(s);
    }
}

namespace {

struct SurfaceHit {
    bool found = false;
    int x = 0, y = 0;
};

}  // namespace

// Lets go of nails whose ground has gone. An ordinary nail needs a solid pixel within its hold
// radius on every call; a surface nail searches for an anchor pixel once and afterwards depends on
// that pixel alone.
void PhysSystem::hold_nails(const Window& win) {
    for (size_t i = 0; i < slots.size(); ++i) {
        BodySlot& s = slots[i];
        if (s.body < 0 || !s.nailed || s.frozen) continue;
        const WorldBody& b = world_.bodies[size_t(s.body)];
        const double ax = b.transform.x * kPixelsPerUnit + s.nail_x;
        const double ay = b.transform.y * kPixelsPerUnit + s.nail_y;

        if (!s.surface_nail) {
            const int r = int(s.nail_hold_radius);
            // A negative radius means the nail holds without any ground test.
            if (r < 0) continue;
            const int cx = int(std::floor(ax)), cy = int(std::floor(ay));
            bool held = false;
            for (int dy = -r; dy <= r && !held; ++dy)
                for (int dx = -r; dx <= r && !held; ++dx)
                    held = dx * dx + dy * dy <= r * r && solid(win, cx + dx, cy + dy);
            if (!held) {
                s.nailed = 0;
                make_dynamic(s);
            }
            continue;
        }

        if (!s.surface_found) {
            const double len = std::hypot(s.ray_x, s.ray_y);
            const double ux = len == 0.0 ? 0.0 : s.ray_x / len;
            const double uy = len == 0.0 ? -1.0 : s.ray_y / len;
            const int n = std::max(1, int(std::ceil(len)));
            // Three parallel rays, the outer two shifted one pixel to either side. A zero-length
            // ray is taken to point up, so the search covers the nail's pixel and its left and
            // right neighbours.
            const double offsets[3][2] = {{-uy, ux}, {0.0, 0.0}, {uy, -ux}};
            const int tx = int(ax), ty = int(ay);
            SurfaceHit best;
            long long best_d = 0;
            for (const auto& o : offsets) {
                for (int k = 0; k <= n; ++k) {
                    const int px = int(std::floor(ax + o[0] + s.ray_x * k / n));
                    const int py = int(std::floor(ay + o[1] + s.ray_y * k / n));
                    if (!solid(win, px, py)) continue;
                    const long long d = (long long)(px - tx) * (px - tx) + (long long)(py - ty) * (py - ty);
                    // Only the first solid pixel of a ray competes, and the one nearest the nail
                    // wins; on a tie the earlier ray keeps its hit.
                    if (!best.found || d < best_d) {
                        best = {true, px, py};
                        best_d = d;
                    }
                    break;
                }
            }
            if (best.found) {
                s.surface_x = best.x;
                s.surface_y = best.y;
            }
            if (switches.nail_log)
                std::printf("frame %d: surface nail of body %d at (%.1f, %.1f): %s (%d, %d)%c", int(tick), int(i), ax,
                            ay, best.found ? "anchor" : "no surface, falls", s.surface_x, s.surface_y, '\n');
            // A nail that never found an anchor drops its body without an entry in nail_releases,
            // unlike one whose anchor disappears later.
            if (!best.found) {
                s.nailed = 0;
                make_dynamic(s);
                continue;
            }
            s.surface_found = 1;
        }

        // An anchor outside the window cannot be read, so the nail keeps holding until the pixel
        // is inside and its low 16 bits are zero.
        if (win.inside(s.surface_x, s.surface_y) && (win.word(s.surface_x, s.surface_y) & 0xFFFFu) == 0) {
            if (switches.nail_log)
                std::printf("frame %d: surface nail of body %d breaks: (%d, %d) is empty%c", int(tick), int(i),
                            s.surface_x, s.surface_y, '\n');
            nail_releases.push_back({int32_t(i), ax, ay});
            s.nailed = 0;
            make_dynamic(s);
        }
    }
}

}  // namespace kr::phys
