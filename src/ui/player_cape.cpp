/*
 * Simulates a hanging cloth on the CPU and draws it into a small square texture for the hand pool.
 * update_player_cape drives a frame: it loads parameters when the player changes, asks for the
 * root hotspot, then calls step_cape and raster_cape in that order, because the drawing reads the
 * positions the step has just written. CapeCloth carries the points from frame to frame, and the
 * length of its x vector doubles as the sign that they are laid out. The pool's present word is
 * set only after the texels are written.
 */
#include "ui/player_cape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>

#include "data/archive_xml.h"
#include "entities/entity_def.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "gpu/hand_pool.h"
#include "lua/random_unit.h"

namespace kr {

namespace {

constexpr int kBaseDepth = 4;
constexpr float kRebuildDistance = 64;
constexpr float kGravity = 0.083333336f;

// The first call passes depth 1, so files at depths 1 to 4 are read and a chain of Base files that
// loops still ends. The component returned comes from the definition cache, not from the XML tree,
// which is destroyed on return.
const ComponentDef* find_verlet(const Wak& wak, EntityDefCache& defs, const std::string& file, int depth) {
    if (depth > kBaseDepth) return nullptr;
    const std::unique_ptr<XmlElement> root = read_archive_xml(wak, file);
    if (!root) return nullptr;
    for (const auto& e : root->children) {
        if (e->name == "Base") {
            if (const ComponentDef* c = find_verlet(wak, defs, e->attr("file", ""), depth + 1)) return c;
        } else if (e->name == "Entity") {
            for (const auto& base : e->children)
                if (base->name == "Base")
                    if (const EntityDef* def = defs.get(base->attr("file", "")))
                        if (const ComponentDef* c = def->first_component("VerletPhysicsComponent")) return c;
        }
    }
    return nullptr;
}

// An attribute that is present but empty counts as missing and takes the default.
std::string attr_or(const ComponentDef& c, const char* name, const char* def) {
    const auto f = c.attrs.find(name);
    return f == c.attrs.end() || f->second.empty() ? def : f->second;
}

// Colours are decimal numbers; 0, which unreadable text also gives, selects the default.
uint32_t colour_or(const ComponentDef& c, const char* name, uint32_t def) {
    const uint32_t v = uint32_t(std::strtoul(attr_or(c, name, "0").c_str(), nullptr, 10));
    return v ? v : def;
}

// Alpha and green stay put while the outer bytes trade places: 0xff7f5476 becomes 0xff76547f.
uint32_t swap_red_blue(uint32_t c) { return (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16; }

// Pulls two points towards the rest distance, the lighter one moving further. With masses of 0.1,
// stiffness 1.5 and rest 1, points 2 apart give f = -0.5, k = 0.75 and w = 0.375, so each moves
// 0.375 inwards and 1.25 remains. The floor of 0.01 on the length keeps coincident points from
// dividing by zero.
void cape_constraint(CapeCloth& c, size_t i, size_t j) {
    const float dx = c.x[i] - c.x[j], dy = c.y[i] - c.y[j];
    const float l = std::max(0.01f, std::sqrt(dx * dx + dy * dy));
    const float f = (c.rest - l) / l, k = c.stiffness / 2;
    const float w = (1 / c.mass[i]) / (1 / c.mass[j] + 1 / c.mass[i]) * k;
    c.x[i] += dx * w * f;
    c.y[i] += dy * w * f;
    c.x[j] -= dx * (k - w) * f;
    c.y[j] -= dy * (k - w) * f;
}

struct Texture {
    std::span<uint32_t> texels;
    float ox, oy;
    // Drops texels outside the square, so callers may pass cloth that hangs beyond it; the span
    // itself must hold the full 32 x 32.
    void set(int x, int y, uint32_t colour) const {
        if (x >= 0 && x < kCapeSide && y >= 0 && y < kCapeSide) texels[size_t(y * kCapeSide + x)] = colour;
    }
};

void cape_fill_triangle(const Texture& t, float ax, float ay, float bx, float by, float cx, float cy, uint32_t colour) {
    ax -= t.ox, bx -= t.ox, cx -= t.ox, ay -= t.oy, by -= t.oy, cy -= t.oy;
    const float area = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
    // The area is signed and twice the triangle's; a sliver near zero would blow up the divisions
    // below.
    if (std::abs(area) < 1e-4f) return;
    const int x0 = std::clamp(int(std::floor(std::min({ax, bx, cx}))), 0, kCapeSide - 1);
    const int x1 = std::clamp(int(std::ceil(std::max({ax, bx, cx}))), 0, kCapeSide - 1);
    const int y0 = std::clamp(int(std::floor(std::min({ay, by, cy}))), 0, kCapeSide - 1);
    const int y1 = std::clamp(int(std::ceil(std::max({ay, by, cy}))), 0, kCapeSide - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float wa = ((bx - px) * (cy - py) - (cx - px) * (by - py)) / area;
            const float wb = ((cx - px) * (ay - py) - (ax - px) * (cy - py)) / area;
            const float wc = 1 - wa - wb;
            // Dividing by the signed area makes the weights independent of winding. The slack of
            // 0.05 lets neighbouring triangles overlap a little, so no gaps show along shared
            // sides.
            if (wa >= -0.05f && wb >= -0.05f && wc >= -0.05f) t.set(x, y, colour);
        }
}

void cape_draw_line(const Texture& t, float ax, float ay, float bx, float by, uint32_t colour) {
    // One step per texel of the longer axis leaves no holes: a span of 3.2 by 1 takes 4 steps,
    // hence 5 points. At least one step keeps the division below defined.
    const int k = std::max(1, int(std::ceil(std::max(std::abs(bx - ax), std::abs(by - ay)))));
    for (int i = 0; i <= k; ++i) {
        const float s = float(i) / float(k);
        t.set(int(std::floor(ax + (bx - ax) * s - t.ox)), int(std::floor(ay + (by - ay) * s - t.oy)), colour);
    }
}

}  // namespace

bool load_player_cape_params(CapeCloth& cape, const Wak& wak, EntityDefCache& defs, const std::string& file) {
    const ComponentDef* c = find_verlet(wak, defs, file, 1);
    if (!c) return false;
    const int num = std::clamp(std::atoi(attr_or(*c, "num_points", "150").c_str()), 2, kCapeMaxPoints);
    cape.width = std::max(1, std::atoi(attr_or(*c, "width", "10").c_str()));
    // Whole rows only: 155 points at width 10 give 15 rows, and the 5 left over are dropped.
    cape.rows = std::max(1, num / cape.width);
    cape.rest = float(std::atof(attr_or(*c, "resting_distance", "1").c_str()));
    cape.dampening = float(std::atof(attr_or(*c, "velocity_dampening", "0.55").c_str()));
    cape.stiffness = float(std::atof(attr_or(*c, "stiffness", "1.5").c_str()));
    cape.collide = std::atoi(attr_or(*c, "collide_with_cells", "1").c_str()) != 0;
    cape.constrain = std::atoi(attr_or(*c, "constrain_stretching", "0").c_str()) != 0;
    cape.cloth = colour_or(*c, "cloth_color", kCapeClothColour);
    cape.edge = colour_or(*c, "cloth_color_edge", kCapeEdgeColour);
    cape.initialised = true;
    return true;
}

void step_cape(CapeCloth& c, float rx, float ry, const std::function<bool(int x, int y)>& blocks, std::mt19937& rng) {
    const size_t w = size_t(c.width), n = w * size_t(c.rows);
    // The size test comes first, so x[0] is read only when points exist.
    if (c.x.size() != n || std::hypot(c.x[0] - rx, c.y[0] - ry) > kRebuildDistance) {
        c.x.assign(n, 0), c.y.assign(n, 0), c.mass.assign(n, 0.1f);
        for (size_t i = 0; i < n; ++i) {
            c.x[i] = rx + c.rest * float(i % w);
            c.y[i] = ry + c.rest * float(i / w);
            c.mass[i] = float(0.1 + 0.1 * random_unit(rng));
        }
        // Equal old and new positions mean the fresh cloth starts without velocity.
        c.px = c.x, c.py = c.y;
    }
    // Rounds x down and y up, so (3.7, 5.2) asks about cell (3, 6). An empty function blocks
    // nothing.
    const auto blocked = [&blocks](float x, float y) { return blocks && blocks(int(std::floor(x)), int(std::ceil(y))); };
    for (size_t i = w; i < n; ++i) {
        // Columns further from the first keep less of their velocity: with dampening 0.55 the
        // factor is 1 in column 0, 0.775 in column 1 and 0.595 in column 9.
        const float f = (1 - c.dampening) / float(i % w + 1) + c.dampening;
        const float nx = c.x[i] + (c.x[i] - c.px[i]) * f, ny = c.y[i] + (c.y[i] - c.py[i]) * f + kGravity;
        // Stored before the collision test, so a point that finds no free place stays where it is
        // and loses its velocity.
        c.px[i] = c.x[i], c.py[i] = c.y[i];
        if (!c.collide || !blocked(nx, ny)) {
            c.x[i] = nx, c.y[i] = ny;
            continue;
        }
        const float mx = (c.x[i] + nx) / 2, my = (c.y[i] + ny) / 2;
        if (!blocked(mx, my)) {
            c.x[i] = mx, c.y[i] = my;
        } else if (!blocked(mx, my - 1)) {
            // Lifts the point by one cell and makes both positions equal, so the lift isn't taken
            // for velocity in the next step.
            c.y[i] -= 1;
            c.px[i] = c.x[i], c.py[i] = c.y[i];
        }
    }
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i) {
            if (i % w != w - 1) cape_constraint(c, i, i + 1);
            if (i / w != size_t(c.rows) - 1) cape_constraint(c, i, i + w);
        }
    // The constraints above also move row 0, so it is pinned again afterwards, the whole row on
    // the single root position.
    for (size_t i = 0; i < w; ++i) c.x[i] = rx, c.y[i] = ry;
    if (!c.constrain) return;
    // Runs from the top down because each point is placed from the one above, already corrected.
    // The link gets exactly the rest length: an offset of (3, 4) with rest 1 becomes (0.6, 0.8).
    // Coincident points have no direction and are left alone.
    for (size_t i = w; i < n; ++i) {
        const float dx = c.x[i] - c.x[i - w], dy = c.y[i] - c.y[i - w];
        const float l = std::sqrt(dx * dx + dy * dy);
        if (l <= 0) continue;
        c.x[i] = c.x[i - w] + dx / l * c.rest;
        c.y[i] = c.y[i - w] + dy / l * c.rest;
    }
}

void raster_cape(const CapeCloth& c, float rx, float ry, std::span<uint32_t> texels) {
    std::fill(texels.begin(), texels.end(), 0u);
    // Puts the root at texel (16, 16), the middle of the texture.
    const Texture t{texels, rx - 16, ry - 16};
    const size_t w = size_t(c.width), rows = size_t(c.rows), n = w * rows;
    if (c.x.size() != n) return;
    const uint32_t cloth = swap_red_blue(c.cloth), edge = swap_red_blue(c.edge);
    for (size_t r = 0; r + 1 < rows; ++r)
        for (size_t col = 0; col + 1 < w; ++col) {
            const size_t i = r * w + col, a = i + 1, b = i + w + 1, d = i + w;
            cape_fill_triangle(t, c.x[i], c.y[i], c.x[a], c.y[a], c.x[b], c.y[b], cloth);
            cape_fill_triangle(t, c.x[i], c.y[i], c.x[b], c.y[b], c.x[d], c.y[d], cloth);
        }
    // The edge goes on after the cloth so that it stays visible: both sides and the bottom, but
    // not the top row.
    for (size_t r = 0; r + 1 < rows; ++r) {
        for (size_t col : {size_t(0), w - 1}) {
            const size_t i = r * w + col;
            cape_draw_line(t, c.x[i], c.y[i], c.x[i + w], c.y[i + w], edge);
        }
    }
    for (size_t col = 0; col + 1 < w; ++col) {
        const size_t i = (rows - 1) * w + col;
        cape_draw_line(t, c.x[i], c.y[i], c.x[i + 1], c.y[i + 1], edge);
    }
}

void update_player_cape(CapeCloth& cape, const CapeFrame& f) {
    if (f.pool.size() < hand_pool::cape_texels + kCapeSide * kCapeSide) return;
    // While loading fails, initialised stays false, so the load is tried again on every call with
    // a player.
    if (f.player && (f.player != cape.player || !cape.initialised)) {
        cape = CapeCloth{};
        cape.player = f.player;
        if (f.wak && f.defs) load_player_cape_params(cape, *f.wak, *f.defs, f.player_file);
    }
    // Cleared ahead of the early returns below, so a frame without a cape doesn't show the
    // previous one.
    f.pool[hand_pool::cape_present] = 0;
    double rx = 0, ry = 0;
    const bool root = f.player && f.world && f.hotspots &&
                      entity_hotspot_position(*f.hotspots, *f.world, f.at, f.player, "cape_root", rx, ry);
    if (f.log && f.frame % 30 == 0)
        std::printf("cape: pid %d init %d children %zu hotspot %d (%.1f, %.1f)\n", f.player, cape.initialised ? 1 : 0,
                    f.world && f.player ? f.world->get_children(f.player).size() : size_t(0), root ? 1 : 0, rx, ry);
    if (!cape.initialised || !root || !f.record || !f.rng) return;
    // A root that is not finite (a record in flight of a NaN) leaves the cape out and lays it anew once it is.
    if (!std::isfinite(rx) || !std::isfinite(ry)) {
        // Emptying x alone is enough: the size no longer matches, and the next step_cape lays out
        // every vector anew.
        cape.x.clear();
        return;
    }
    step_cape(cape, float(rx), float(ry), f.blocks, *f.rng);
    raster_cape(cape, float(rx), float(ry),
                f.pool.subspan(hand_pool::cape_texels, size_t(kCapeSide) * size_t(kCapeSide)));
    // The texture's corner relative to the record's position: a root at 100 and a record at 96
    // give -12.
    const float ox = float(rx - 16 - f.record->a.x), oy = float(ry - 16 - f.record->a.y);
    f.pool[hand_pool::cape_present] = 1;
    // Copies the float's bits, not a converted number, into the pool's integer words.
    std::memcpy(&f.pool[hand_pool::cape_origin], &ox, 4);
    std::memcpy(&f.pool[hand_pool::cape_origin + 1], &oy, 4);
}

}  // namespace kr
