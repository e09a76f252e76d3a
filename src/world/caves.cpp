/*
 * Carves a biome's caves into a grid of floats that starts at 1.0, where lower values are more
 * open. read_bitmap_caves fills the configuration from the biome's XML, and generate_caves then
 * runs tunnels, mountains, blobs, structure pictures and starting paths in that order. These
 * stages share one CaveRandom stream, so adding, dropping or reordering a single draw changes what
 * is carved after it. Carver moves the trails along and can collect markers, while the CaveGrid
 * stamps do the writing; CaveGrid::sample reads between the cells.
 */
#include "world/caves.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "data/image.h"
#include "data/wak.h"
#include "data/xml.h"
#include "lua/seed_state.h"
#include "world/attr_text.h"

namespace kr {

namespace {

constexpr double k = 4.656612875245797e-10;  // 1 / (2^31 - 1)

// The carving's random source: one Park–Miller state held as a double.
struct CaveRandom {
    double s = 1;

    void draw() { park_miller_next(s); }
    // The state is just under 2^31 - 1 at most, but rounding to float can still give exactly 1.0,
    // so code that scales this result must accept its upper end.
    float u() {
        draw();
        return float(s * k);
    }
    // Yields 0 to 100 inclusive, which is 101 values: a test such as pct() < 50 passes for 50 of
    // them, slightly under half.
    int pct() {
        draw();
        return int(s * k * 101.0);
    }
    int trunc_of(double scale) {
        draw();
        return int(scale * s * k);
    }
    // Taken in 64 bits: the span of two 32-bit bounds does not fit 32.
    int range(int lo, int hi) {
        draw();
        // Both bounds can come out. The product is negative, so the cast rounds it towards zero
        // and subtracting it adds the floor: lo 2, hi 5 and a fraction of 0.6 give 4 * 0.6 = 2.4,
        // hence 2 + 2 = 4.
        return int(int64_t(lo) - int64_t(double(int64_t(hi) - lo + 1) * s * -k));
    }
};

// The steps of one generate_caves call, borrowing its grid, stream and seed. The marker list may
// be null; the draws for a marker are made all the same, so the caves do not depend on whether the
// caller wants markers.
struct Carver {
    CaveGrid& grid;
    CaveRandom& rnd;
    const CaveSeed& seed;
    std::vector<CaveMarker>* markers;

    void place_marker(int x, int y, float radius, bool kind) {
        // The offset is centred on the given cell: radius 4 gives lo -2 and span 5, so -2 to 2,
        // while radius 1 gives lo 0 and span 1, so no offset. A spot outside the grid, or one not
        // carved below 0.5, is dropped without another try.
        int lo = int(-(radius * 0.5f));
        int span = 1 - int(radius * -0.5f) - lo;
        rnd.draw();
        double a = rnd.s;
        rnd.draw();
        double b = rnd.s;
        int mx = x + lo + int(a * span * k), my = y + lo + int(b * span * k);
        if (grid.contains(mx, my) && grid.at(mx, my) < 0.5f && markers) markers->push_back({mx, my, kind});
    }

    void maybe_marker(int x, int y, float radius, bool chance) {
        // Both script flags must be set before anything is drawn here. They therefore influence
        // the stream, and with it the shape of the caves, not just the markers.
        if (chance && seed.small_enemies && seed.items) {
            bool kind = rnd.pct() < 95;
            place_marker(x, y, radius, kind);
        }
    }

    // Walks one tunnel downwards, stamping a disc per step and branching by recursion. The
    // children counter is a reference shared by the whole tree, so branches of branches use up the
    // same budget and the recursion ends when it reaches zero.
    void tunnel(float x, float y, float strength, float length, float dir, float dy, float change, int& children,
                float spawn_percent) {
        int p0 = rnd.pct();
        float scale = float(2 + rnd.trunc_of(4.0)) / 5.0f;
        float a0 = rnd.u() * 0.2f * scale;
        float a1 = (rnd.u() * 2.5f + 1.0f) * scale;
        float a2 = (rnd.u() * 2.5f + 1.0f) * scale;
        float a3 = rnd.u() * 0.2f * scale;
        // This test stands after the six shape draws on purpose of order: a tunnel of negative
        // length still moves the stream on by six.
        if (length < 0) return;
        int n = 0;
        for (int i = 0; float(i) <= length; ++i) {
            int cx = int(x), cy = int(y);
            if (!grid.contains(cx, cy) || strength <= 0) return;
            float f = float(i) / length;
            // Strength profile along the tunnel: it climbs from 0 to the given strength over the
            // first fifth, moves to 0.7 by f = 0.6, then falls to about 0.23 at the end.
            float v;
            if (f < 0.2f)
                v = f / 0.2f * strength;
            else if (f > 0.6f)
                v = 0.7f - (f - 0.6f) / 0.6f * 0.7f;
            else
                v = (f - 0.2f) / 0.4f * (0.7f - strength) + strength;
            // Radius profile: thin at the start, a1 at 0.3, a2 at 0.6, then narrowing two thirds
            // of the way to a3. Since a0 is at most 0.2, a tunnel begins as single cells.
            float rad;
            if (f < 0.3f)
                rad = a0 + (a1 - a0) * f / 0.3f;
            else if (f > 0.6f)
                rad = a2 + (a3 - a2) * (f - 0.6f) / 0.6f;
            else
                rad = a1 + (a2 - a1) * (f - 0.3f) / 0.3f;
            // A stronger v gives a lower, more open value: v = 0.7 lands between 0.05 and 0.4.
            // About half of the tunnels, chosen once by p0, are deepened further by a factor of
            // 0.35 to 0.67.
            float value = rnd.u() * 0.35f - 0.25f + (1.0f - v);
            if (p0 < 50) value *= rnd.u() * 0.32f + 0.35f;
            value = std::clamp(value, 0.0f, 1.0f);
            grid.stamp_min(cx, cy, rad, value, true);
            y += dy;
            if (spawn_percent > 0 && seed.small_enemies && seed.items) {
                if (rnd.u() < spawn_percent) maybe_marker(cx, cy, rad, true);
            }
            // The two tests are independent and can cancel out, so d is -1, 0 or 1. It is added to
            // a drift between 0 and dir: dir 0.6 with a draw of 0.5 gives 0.3, and d = -1 turns
            // that into a step of -0.7.
            float d = rnd.pct() < 25 ? -1.0f : 0.0f;
            if (rnd.pct() < 25) d += 1.0f;
            float lo = std::min(0.0f, dir), hi = std::max(0.0f, dir);
            float step = std::clamp((hi - lo) * rnd.u() + lo + d, -1.0f, 1.0f);
            x += step;
            // A heading lasts at least 50 steps. The short circuit also means that no number is
            // drawn until the count passes 50, so the two conditions cannot be swapped.
            if (++n > 50 && rnd.u() < change) {
                n = 0;
                dir = 2.0f * rnd.u() - 1.0f;
            }
            if (children > 0 && rnd.u() * 100.0f < 2.0f) {
                --children;
                // A branch is up to 50 steps shorter than what remains of its parent: with 30
                // steps left and a draw of 0.2 the length is 10 - 50 + 30 = -10, and the call
                // returns at once, though the budget has been spent.
                float child_length = rnd.u() * 50.0f - 50.0f + (length - float(i));
                tunnel(float(cx), float(cy), strength, child_length, -dir, dy, change, children, spawn_percent);
            }
        }
    }

    // One path from the top edge: stamps a shrinking trail while drifting sideways.
    void path(float x, int steps, float& size, float& str, float& drift, float size_lo, float size_hi, float drift_step,
              float drift_limit) {
        float y = 0;
        for (int st = 0; st < steps; ++st) {
            float ua = rnd.u(), ub = rnd.u();
            float value = (ua * 0.25f + 0.75f) * str;
            float radius = (ub * 0.35f + 0.65f) * size;
            grid.stamp_min(int(x), int(y), radius, value, false);
            y += rnd.u() * 0.1f + 0.95f;
            str *= rnd.u() * 0.01f + 0.99f;
            // Scaled by 0.5 to 1.5, then held to the limits: 3 * 1.5 = 4.5 becomes 4 when size_hi
            // is 4. As y moves on by about one row per step, the number of steps is roughly the
            // depth in rows.
            size = std::max(std::min((rnd.u() + 0.5f) * size, size_hi), size_lo);
            drift = std::clamp(drift + rnd.u() * drift_step - drift_step * 0.5f, -drift_limit, drift_limit);
            x += drift;
            maybe_marker(int(x), int(y), 1.0f, rnd.pct() < 5);
        }
    }
};

// The generator's start from a 32-bit seed: halved from 2^31 - 1 up, then truncated.
double park_miller_start(double v) {
    // Halving keeps the cast within 32 bits: the largest seed, 4294967295, becomes 2147483647.5
    // and is cut to 2147483647.
    if (v >= 2147483647.0) v /= 2.0;
    return double(int32_t(v));
}

// The offsets from c, across a disc of that radius, that lie inside [0, n).
struct DiscSpan {
    int lo = 0, hi = -1;
};

// Works in doubles and limits the span to the grid before casting, so a huge radius cannot
// overflow an int or cause a long loop. Centre 2, radius 4.6 and n = 10 give -2 to 5; a disc
// wholly outside gives the default 0 to -1, over which the loops do not run.
DiscSpan disc_span(int c, float radius, int n) {
    const double R = std::floor(double(radius + 0.5f));
    const double lo = std::max(-R, -double(c)), hi = std::min(R, double(n - 1) - c);
    if (hi < lo) return {};
    return {int(lo), int(hi)};
}

// Every count the generator draws is held to the cells of the grid; the first
// count beyond them prints one warning line.
struct CountCap {
    int64_t cells = 0;
    const std::string& source;
    bool warned = false;

    int operator()(int n) {
        // Negative counts pass unchanged and simply make the caller's loops run zero times. A 64 x
        // 64 grid allows counts up to 4096.
        if (n <= cells) return n;
        if (!warned)
            std::fprintf(stderr, "warning: %s: BitmapCaves counts beyond the grid's %lld cells are clamped%c",
                         source.c_str(), (long long)cells, '\n');
        warned = true;
        return int(cells);
    }
};

// A bound of a "$[a-b]" pattern, read as atoi would but held to 32 bits.
int pattern_bound(const std::string& text) {
    return int(std::clamp<long long>(std::strtoll(text.c_str(), nullptr, 10), INT32_MIN, INT32_MAX));
}

// Replaces the first "$[a-b]" by a number drawn from a to b inclusive, so "rock_$[1-3].png" may
// become "rock_2.png". A name without a complete pattern is returned as it is and draws nothing.
std::string structure_name(const std::string& file, CaveRandom& rnd) {
    size_t open = file.find("$[");
    if (open == std::string::npos) return file;
    size_t dash = file.find('-', open + 2);
    if (dash == std::string::npos) return file;
    size_t close = file.find(']', dash + 1);
    if (close == std::string::npos) return file;
    int a = pattern_bound(file.substr(open + 2, dash - open - 2));
    int b = pattern_bound(file.substr(dash + 1, close - dash - 1));
    int i = rnd.range(a, b);
    return file.substr(0, open) + std::to_string(i) + file.substr(close + 1);
}

}  // namespace

void CaveGrid::stamp_min(int cx, int cy, float radius, float value, bool fade) {
    // Written as a negated test so that a NaN radius also takes the single-cell branch. That
    // branch returns before the fade is applied.
    if (!(radius > 1.0f)) {
        if (contains(cx, cy) && value < at(cx, cy)) at(cx, cy) = value;
        return;
    }
    const float r2 = radius * radius;
    // Softens carving near the top edge: the weight is 0 at row 0, about 0.17 at row 20 and 1 from
    // row 25 down, so discs centred high up hardly open the surface.
    const float fade_weight = fade && cy < 25 ? std::pow(float(cy) / 25.0f, 8.0f) : 1.0f;
    const DiscSpan rows = disc_span(cy, radius, height), cols = disc_span(cx, radius, width);
    for (int j = rows.lo; j <= rows.hi; ++j)
        for (int i = cols.lo; i <= cols.hi; ++i) {
            const float d2 = float(i * i + j * j);
            if (d2 > r2 || !contains(cx + i, cy + j)) continue;
            // Equals value at the centre and 1 at the rim: radius 2, value 0.2 and a squared
            // distance of 1 give 0.75 * -0.8 + 1 = 0.4. Keeping the minimum below means
            // overlapping discs never fill in what was already carved.
            float m = (r2 - d2) / r2 * (value - 1.0f) + 1.0f;
            if (fade && cy < 25) m = (m - 1.0f) * fade_weight + 1.0f;
            float& g = at(cx + i, cy + j);
            if (m < g) g = m;
        }
}

void CaveGrid::stamp_blend(int cx, int cy, float radius, float value) {
    if (!(radius > 1.0f)) {
        if (contains(cx, cy) && value < at(cx, cy)) at(cx, cy) = value;
        return;
    }
    const float r2 = radius * radius;
    const DiscSpan rows = disc_span(cy, radius, height), cols = disc_span(cx, radius, width);
    for (int j = rows.lo; j <= rows.hi; ++j)
        for (int i = cols.lo; i <= cols.hi; ++i) {
            const float d2 = float(i * i + j * j);
            if (d2 > r2 || !contains(cx + i, cy + j)) continue;
            const float t = (r2 - d2) / r2;
            float& g = at(cx + i, cy + j);
            // Unlike stamp_min this can raise a cell as well as lower it, and the order of
            // overlapping stamps matters. Radius 2 at squared distance 1 has t = 0.75, so a cell
            // of 1.0 pulled towards 1.5 becomes 1.28.
            g = g + (value - g) * t * t;
        }
}

// Blends the four surrounding cells with smoothstep weights, which flatten out at each cell point
// and so leave no creases. The grid repeats in both directions: with width 8, x = -0.25 mixes
// columns 7 and 0, with weight 0.84 on column 0.
float CaveGrid::sample(float x, float y) const {
    if (width <= 0 || height <= 0 || values.empty()) return 0.0f;
    const float fi = std::floor(x), fj = std::floor(y);
    const int i = int(fi), j = int(fj);
    const float fx = x - fi, fy = y - fj;
    const float wx = (3.0f - 2.0f * fx) * fx * fx, wy = (3.0f - 2.0f * fy) * fy * fy;
    auto wrap = [](int v, int n) {
        // The C++ remainder keeps the sign of v, so -1 % 8 is -1 and needs n added to become 7.
        int r = v % n;
        return r < 0 ? r + n : r;
    };
    const int x0 = wrap(i, width), x1 = wrap(i + 1, width), y0 = wrap(j, height), y1 = wrap(j + 1, height);
    auto v = [this](int cx, int cy) { return values[size_t(cy) * size_t(width) + size_t(cx)]; };
    const float top = v(x0, y0) + (v(x1, y0) - v(x0, y0)) * wx;
    const float bottom = v(x0, y1) + (v(x1, y1) - v(x0, y1)) * wx;
    return top + (bottom - top) * wy;
}

uint32_t cave_seed(uint32_t world_seed) {
    double s = park_miller_start(double(world_seed));
    for (int i = 0; i < 6; ++i) park_miller_next(s);
    return uint32_t(std::floor(s * k * 4294967295.0));
}

void generate_caves(CaveGrid& out, const BitmapCavesConfig& c, const CaveSeed& seed, const CaveStructureLoader& loader,
                    std::vector<CaveMarker>* markers) {
    const int w = std::clamp(c.size_x, 0, kCaveSideMax), h = std::clamp(c.size_y, 0, kCaveSideMax);
    // Compares with the size after negatives are raised to 0, so a negative size quietly gives an
    // empty grid and only one above kCaveSideMax warns.
    if (w != std::max(c.size_x, 0) || h != std::max(c.size_y, 0))
        std::fprintf(stderr, "warning: %s: BitmapCaves size %d x %d clamped to %d x %d%c", c.source.c_str(), c.size_x,
                     c.size_y, w, h, '\n');
    CountCap cap{int64_t(w) * h, c.source};
    out.width = w;
    out.height = h;
    out.values.assign(size_t(w) * size_t(h), 1.0f);
    const float W = float(w), H = float(h);
    CaveRandom rnd;
    rnd.s = park_miller_start(double(seed.cave_seed));
    // The result is unused, but the draw sets the position in the stream from which the counts
    // below are taken.
    rnd.draw();
    Carver carver{out, rnd, seed, markers};

    // Tunnels from the surface and from the depths.
    const int n = cap(rnd.range(c.cave_count_min, c.cave_count_max));
    const int m = cap(rnd.range(c.surface_caves_count_min, c.surface_caves_count_max));
    int x = 0, y = 0, surface_made = 0;
    // Set by a surface tunnel so that the next one starts close beneath it, within 1% of the width
    // sideways and 5% to 25% of the height lower. Such a follower uses up a turn of the loop: n =
    // 5 and m = 2 give surface, follower, surface, follower, deep.
    bool continuation = false;
    for (int ci = 0; ci < n; ++ci) {
        float strength = rnd.u() * (c.cave_strength_max - c.cave_strength_min) + c.cave_strength_min;
        const float uA = rnd.u();
        bool surface = false;
        if (continuation) {
            continuation = false;
            x += int(uA * 0.02f * W - 0.01f * W);
            y += int(rnd.u() * (0.25f * H - 0.05f * H) + 0.05f * H);
        } else {
            x = int(rnd.u() * (W - 10.0f) + 5.0f);
            y = int(uA * (0.33f * H - 0.07f * H) + 0.07f * H);
            if (surface_made < m) {
                surface = true;
                const float q = W / float(m);
                const float uC = rnd.u(), uD = rnd.u();
                // Two offsets, each within 0.45 of a slot of width q, scatter the start around its
                // base column, and the next line keeps it 5 cells from the edges. m is above zero
                // here because surface_made < m held, so neither division is by zero.
                x = int(uD * 0.9f * q - 0.45f * q) + int(uC * 0.9f * q - 0.45f * q) + int(float(w / m) * float(ci));
                x = std::max(std::min(x, w - 5), 5);
                y = rnd.trunc_of(6.0);
                // Chooses one of three bands for the strength factor: 0.1 to 0.5, 0.75 to 1.0, or
                // 1.07 to 1.2.
                const int t = rnd.trunc_of(3.0);
                const float lo = t == 0 ? 0.1f : t == 1 ? 0.75f : 1.07f;
                const float hi = t == 0 ? 0.5f : t == 1 ? 1.0f : 1.2f;
                strength *= rnd.u() * (hi - lo) + lo;
                ++surface_made;
                continuation = true;
            }
        }
        const float D = float(h - y);
        rnd.draw();
        // Between 15% and 96% of the rows below the start: 200 rows left give 30 to 192. A surface
        // tunnel replaces this further down with 45% to 96%.
        float len = rnd.u() * (0.96f * D - 0.15f * D) + 0.15f * D;
        float dir = 2.0f * rnd.u() - 1.0f;
        float dy = rnd.u() * 0.4f + 0.1f;
        if (rnd.pct() < 33) dy += 0.5f;
        float change = rnd.u();
        // The configured count is capped before the bonus of 0 to 7 is added, and for surface
        // tunnels the sum is capped again before a bonus of 2 to 6.
        int children = cap(rnd.range(c.cave_childs_min, c.cave_childs_max));
        if (rnd.pct() < 10) children += rnd.trunc_of(8.0);
        if (surface) {
            len = rnd.u() * (0.96f * D - 0.45f * D) + 0.45f * D;
            rnd.draw();
            children = cap(children + cap(rnd.range(c.surface_cave_childs_min, c.surface_cave_childs_max)));
            if (rnd.pct() < 20) children += rnd.trunc_of(5.0) + 2;
        }
        if (rnd.pct() < 50) change = 0.0f;
        if (rnd.pct() < 50) change = change * change;
        // Squaring leaves dir between 0 and 1, so a tunnel started here leans to the right until
        // it changes heading, and its branches, which receive -dir, lean to the left.
        dir = dir * dir;
        // Length is passed in steps, not rows: each step descends dy, so 100 rows at dy = 0.25
        // need 400 steps. dy is at least 0.1, so the division holds.
        carver.tunnel(float(x), float(y), strength, len / dy, dir, dy, change, children, c.spawn_percent);
    }

    // Mountains: columns of reinforced rock from the top.
    const int mountains = cap(rnd.range(c.mountain_count_min, c.mountain_count_max));
    for (int mi = 0; mi < mountains; ++mi) {
        const int y0 = int(rnd.u() * 0.1f * H);
        rnd.draw();
        const int mx = int(rnd.s * k * double(w - 9));
        float size = rnd.u() * (c.mountain_size_max - c.mountain_size_min) + c.mountain_size_min;
        int y1 = y0 + rnd.trunc_of(11.0) + 15;
        float value = 1.5f;
        // Roughly one mountain in five is a single row with a value of 1.5 to 1.75; the others run
        // 15 to 25 rows down, widening by 0.5 to 1 per row.
        if (rnd.pct() < 20) {
            y1 = y0;
            value = rnd.u() * 0.25f + 1.5f;
        }
        for (int row = y0; row <= y1; ++row) {
            out.stamp_blend(mx + 5, row, size, value);
            size += rnd.u() * 0.5f + 0.5f;
            if (rnd.pct() < 50) value *= rnd.u() * 0.03f + 0.97f;
        }
    }

    // Blobs of reinforced rock.
    const int blobs = cap(rnd.range(c.blob_caves_count_min, c.blob_caves_count_max));
    for (int bi = 0; bi < blobs; ++bi) {
        rnd.draw();
        const double p = rnd.s;
        rnd.draw();
        const double q = rnd.s;
        const float ur = rnd.u(), ut = rnd.u();
        const float value = ur * (c.blob_caves_strength_max - c.blob_caves_strength_min) + c.blob_caves_strength_min;
        const float radius = ut * (c.blob_caves_radius_max - c.blob_caves_radius_min) + c.blob_caves_radius_min;
        // Keeps blob centres out of the top 25 rows: with h = 100 the centre lies between rows 25
        // and 95. The vertical position uses the earlier of the two draws.
        const int by = int(p * k * double(h - 29)) + 25;
        const int bx = int(q * k * double(w - 9)) + 5;
        out.stamp_blend(bx, by, radius, value);
    }

    // Structure pictures stamped at random places.
    for (const CaveStructure& st : c.structures) {
        const int count = cap(rnd.range(st.count_min, st.count_max));
        for (int si = 0; si < count; ++si) {
            rnd.draw();
            const std::string name = structure_name(st.image_file, rnd);
            const int sy = rnd.range(st.aabb_min_y, st.aabb_max_y);
            const int sx = rnd.range(st.aabb_min_x, st.aabb_max_x);
            const float strength = rnd.u() * (st.strength_max - st.strength_min) + st.strength_min;
            int sw = 0, sh = 0;
            std::vector<float> img;
            // The loader is asked after the draws for this picture, so one that cannot be loaded
            // leaves later placements unchanged. A picture with fewer values than its size claims
            // is skipped as well, before it is indexed.
            if (!loader || !loader(name, sw, sh, img) || img.size() < size_t(std::max(sw, 0)) * size_t(std::max(sh, 0)))
                continue;
            // Clips the picture to the grid: sy = -10 with sh = 40 uses picture rows 10 to 39 on
            // grid rows 0 to 29. The 64-bit sums matter because the offsets may lie anywhere in
            // the 32-bit range.
            for (int64_t j = std::max<int64_t>(0, -int64_t(sy)); j < std::min<int64_t>(sh, int64_t(h) - sy); ++j)
                for (int64_t i = std::max<int64_t>(0, -int64_t(sx)); i < std::min<int64_t>(sw, int64_t(w) - sx); ++i) {
                    float& g = out.at(int(sx + i), int(sy + j));
                    // The picture acts as a mask: 0 leaves the cell alone, 1 sets it to strength,
                    // and 0.5 goes half way.
                    g = g + (strength - g) * img[size_t(j) * size_t(sw) + size_t(i)];
                }
        }
    }

    if (!c.do_beginning_paths) return;
    float side = 1.0f;
    if (rnd.pct() < 50) side = -1.0f;
    // The first path starts 3.5 to 35 cells from the middle, the second 25 to 75 cells on the
    // opposite side. The drift carries the same sign, so both begin by heading outwards.
    for (int p = 0; p < 2; ++p) {
        float off;
        if (p == 0) {
            off = rnd.u() * 31.5f + 3.5f;
        } else {
            side = -side;
            off = rnd.u() * 50.0f + 25.0f;
        }
        const float px = off * side + 0.5f * W;
        const int steps = 120 + rnd.trunc_of(81.0);
        float rad = rnd.u() * 3.0f + 1.0f;
        float str = rnd.u() * 0.1f + 0.1f;
        float drift = (rnd.u() * 2.25f + 1.25f) * side;
        carver.path(px, steps, rad, str, drift, 0.75f, 4.0f, 0.5f, 2.5f);
    }

    // Reached only when the beginning paths were made as well. side still has the value of the
    // second path, so this one starts and drifts on that same side.
    if (!c.do_beginning_down) return;
    uint32_t t = seed.world_seed;
    auto crt_rand = [&t]() {
        // A second, separate generator started from the world seed; it does not advance rnd. The
        // step relies on unsigned wrap-around, and bits 16 to 30 become a number from 0 to 1.
        t = t * 214013u + 2531011u;
        return float((t >> 16) & 32767u) / 32767.0f;
    };
    const float o1 = crt_rand(), o2 = crt_rand(), o3 = crt_rand(), o4 = crt_rand();
    const float low = o1 + 1.0f, high = 2.0f * o2 + 2.0f;
    const float px = (2.0f * o3 + 3.5f) * side + 0.5f * W;
    const int steps = 120 + rnd.trunc_of(81.0);
    float mult = rnd.u() * (high - low) + low;
    float str = rnd.u() * 0.1f + 0.1f;
    float drift = (o4 * 0.2f + 0.15f) * side;
    carver.path(px, steps, mult, str, drift, low, high, 0.3f, 1.0f);
}

bool script_defines_function(const Wak& archive, const std::string& path, const std::string& name,
                             std::set<std::string>& visited, int depth) {
    // The caller starts at depth 0, so files up to three dofile steps away are read. The visited
    // set stops scripts that include each other from being searched twice.
    if (depth > 3 || visited.count(path)) return false;
    visited.insert(path);
    std::vector<uint8_t> bytes;
    if (!archive.read(path, bytes)) return false;
    const std::string text(bytes.begin(), bytes.end());
    // A plain text search, not a Lua parse: a longer function name that begins with this one
    // matches too.
    if (text.find("function " + name) != std::string::npos) return true;
    size_t pos = 0;
    while ((pos = text.find("dofile", pos)) != std::string::npos) {
        size_t open = text.find('"', pos + 6);
        if (open == std::string::npos) return false;
        size_t close = text.find('"', open + 1);
        if (close == std::string::npos) return false;
        if (script_defines_function(archive, text.substr(open + 1, close - open - 1), name, visited, depth + 1))
            return true;
        pos = close + 1;
    }
    return false;
}

bool read_bitmap_caves(const Wak& archive, const std::string& biome_path, BitmapCavesConfig& out, bool& small_enemies,
                       bool& items) {
    std::vector<uint8_t> bytes;
    if (!archive.read(biome_path, bytes)) return false;
    std::unique_ptr<XmlElement> doc =
        parse_xml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const XmlElement* topology = doc->child("Topology");
    const XmlElement* caves = topology ? topology->child("BitmapCaves") : nullptr;
    if (!caves) return false;
    const XmlElement& e = *caves;
    BitmapCavesConfig c;
    c.source = biome_path;
    c.size_x = attr_int_checked(e, "size_x", c.size_x, biome_path);
    c.size_y = attr_int_checked(e, "size_y", c.size_y, biome_path);
    c.spawn_percent = attr_float(e, "spawn_percent", c.spawn_percent);
    c.cave_count_min = attr_int_checked(e, "cave_count_min", c.cave_count_min, biome_path);
    c.cave_count_max = attr_int_checked(e, "cave_count_max", c.cave_count_max, biome_path);
    c.do_beginning_paths = attr_int_checked(e, "do_beginning_paths", 0, biome_path) != 0;
    c.do_beginning_down = attr_int_checked(e, "do_beginning_down", 0, biome_path) != 0;
    c.surface_caves_count_min = attr_int_checked(e, "surface_caves_count_min", c.surface_caves_count_min, biome_path);
    c.surface_caves_count_max = attr_int_checked(e, "surface_caves_count_max", c.surface_caves_count_max, biome_path);
    c.cave_strength_min = attr_float(e, "cave_strength_min", c.cave_strength_min);
    c.cave_strength_max = attr_float(e, "cave_strength_max", c.cave_strength_max);
    c.cave_childs_min = attr_int_checked(e, "cave_childs_min", c.cave_childs_min, biome_path);
    c.cave_childs_max = attr_int_checked(e, "cave_childs_max", c.cave_childs_max, biome_path);
    c.surface_cave_childs_min = attr_int_checked(e, "surface_cave_childs_min", c.surface_cave_childs_min, biome_path);
    c.surface_cave_childs_max = attr_int_checked(e, "surface_cave_childs_max", c.surface_cave_childs_max, biome_path);
    c.mountain_count_min = attr_int_checked(e, "mountain_count_min", c.mountain_count_min, biome_path);
    c.mountain_count_max = attr_int_checked(e, "mountain_count_max", c.mountain_count_max, biome_path);
    c.mountain_size_min = attr_float(e, "mountain_size_min", c.mountain_size_min);
    c.mountain_size_max = attr_float(e, "mountain_size_max", c.mountain_size_max);
    c.blob_caves_count_min = attr_int_checked(e, "blob_caves_count_min", c.blob_caves_count_min, biome_path);
    c.blob_caves_count_max = attr_int_checked(e, "blob_caves_count_max", c.blob_caves_count_max, biome_path);
    c.blob_caves_strength_min = attr_float(e, "blob_caves_strength_min", c.blob_caves_strength_min);
    c.blob_caves_strength_max = attr_float(e, "blob_caves_strength_max", c.blob_caves_strength_max);
    c.blob_caves_radius_min = attr_float(e, "blob_caves_radius_min", c.blob_caves_radius_min);
    c.blob_caves_radius_max = attr_float(e, "blob_caves_radius_max", c.blob_caves_radius_max);
    if (const XmlElement* list = e.child("structures")) {
        for (const auto& s : list->children) {
            if (s->name != "CaveStructure") continue;
            CaveStructure cs;
            cs.image_file = s->attr("image_file", "");
            cs.count_min = attr_int_checked(*s, "count_min", 0, biome_path);
            cs.count_max = attr_int_checked(*s, "count_max", 0, biome_path);
            cs.aabb_min_x = attr_int_checked(*s, "aabb_min_x", 0, biome_path);
            cs.aabb_max_x = attr_int_checked(*s, "aabb_max_x", 0, biome_path);
            cs.aabb_min_y = attr_int_checked(*s, "aabb_min_y", 0, biome_path);
            cs.aabb_max_y = attr_int_checked(*s, "aabb_max_y", 0, biome_path);
            cs.strength_min = attr_float(*s, "strength_min", 0);
            cs.strength_max = attr_float(*s, "strength_max", 0);
            c.structures.push_back(std::move(cs));
        }
    }
    // Assigned only once everything has been read, so the false returns above leave the caller's
    // configuration and both flags untouched.
    out = std::move(c);
    small_enemies = items = false;
    const std::string script = topology->attr("lua_script", "");
    if (!script.empty()) {
        // Each name needs its own set, since a file already visited for one name would be refused
        // when searched for the other.
        std::set<std::string> visited_enemies, visited_items;
        small_enemies = script_defines_function(archive, script, "spawn_small_enemies", visited_enemies, 0);
        items = script_defines_function(archive, script, "spawn_items", visited_items, 0);
    }
    return true;
}

// The returned function refers to the archive without copying it, so the archive must outlive the
// loader.
CaveStructureLoader wak_structure_loader(const Wak& archive) {
    return [&archive](const std::string& path, int& width, int& height, std::vector<float>& values) {
        std::vector<uint8_t> bytes;
        Image img;
        if (!archive.read(path, bytes) || !decode_png(bytes.data(), bytes.size(), img)) return false;
        width = img.width;
        height = img.height;
        values.resize(img.pixels.size());
        for (size_t i = 0; i < img.pixels.size(); ++i) {
            uint8_t px[4];
            // Copying the bytes picks the first one in memory whatever the machine's byte order;
            // only that channel counts, so 51 becomes 0.2.
            std::memcpy(px, &img.pixels[i], 4);
            values[i] = float(px[0]) / 255.0f;
        }
        return true;
    };
}

}  // namespace kr
