/*
 * Turns static window cells into loose ones and cuts falling pieces out of the ground. For a
 * component of a live entity inside the window, the fields are read afresh, then a blob may change
 * material in place, and after that a chunk may be traced, cut, dusted and handed over as a body.
 * Both steps share the cell words and one random generator, so the second sees what the first
 * wrote, and the order of draws decides later results. The number of bodies made is kept in the
 * component itself, which is how a limit on chunks holds from tick to tick.
 */
#include "behaviours/loose_ground.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "data/material_gpu.h"
#include "data/material_table.h"
#include "data/material_texel.h"
#include "entities/entity_position.h"
#include "entities/entity_runtime.h"
#include "gpu/cell_word.h"
#include "lua/lval.h"
#include "lua/random_unit.h"

namespace kr {

namespace {

constexpr int32_t kWindowW = 1024, kWindowH = 576;
// Bound by reference when the window has no textures, so it has to outlive the call that uses it.
const MaterialTextures kNoTextures;

int material_of_word(uint32_t word) { return int(cell_material(word)); }

const MaterialDef* material_def(const LooseWindow& w, int material) {
    if (!w.materials || material < 0 || size_t(material) >= w.materials->size()) return nullptr;
    return &w.materials->materials[size_t(material)];
}

// A material outside the records yields 0, which has no static bit, so such a cell is neither
// loosened nor broken out.
uint32_t flag_word(const LooseWindow& w, int material) {
    const size_t at = size_t(material) * kMaterialRecordWords + 1;
    return material >= 0 && at < w.material_records.size() ? w.material_records[at] : 0;
}

bool is_static_ground(const LooseWindow& w, int material) {
    return material != 0 && (flag_word(w, material) & kMatKindStatic) != 0;
}

// A material without a definition counts as durability 0 and so passes any limit that is not
// negative.
double durability(const LooseWindow& w, int material) {
    const MaterialDef* m = material_def(w, material);
    return m ? m->prop_float("durability", 0.0f) : 0.0;
}

uint32_t material_colour(const MaterialDef& m) { return m.graphics_color ? m.graphics_color : m.wang_color; }

double unit(const LooseGroundServices& s) { return random_unit(*s.rng); }

// Loosens a blob of the first static cell on a random ray up from the position.
void loosen_blob(const LooseWindow& w, const LooseGroundFields& f, double x, double y, const LooseGroundServices& s) {
    // The angle is measured from straight up and spread evenly to both sides. World y grows
    // downwards, hence the negated cosine: angle 0 gives the direction (0, -1).
    const double angle = (2 * unit(s) - 1) * f.max_angle;
    const double sx = std::sin(angle), sy = -std::cos(angle);
    int hit = -1;
    int32_t hx = 0, hy = 0;
    for (int d = 1; d <= int(f.max_distance); ++d) {
        hx = int32_t(std::floor(x + d * sx));
        hy = int32_t(std::floor(y + d * sy));
        const int i = window_cell_index(w, hx, hy);
        // Leaving the window ends the search, as the ray is straight and does not come back in.
        if (i < 0) return;
        if (is_static_ground(w, material_of_word(w.cells[i]))) {
            hit = i;
            break;
        }
    }
    if (hit < 0) return;
    const int m = material_of_word(w.cells[hit]);
    const int variant = w.materials ? w.materials->loose_variant_of(m) : -1;
    const int min_r = int(f.min_radius);
    // Taking the larger of the two keeps the modulus below at 1 or more even when max_radius is
    // under min_radius. With 3 and 8 the modulus is 6 and the radii run from 3 to 8.
    const int r = std::max(min_r, int(f.max_radius));
    int radii[32];
    // All 32 radii are drawn before the material is judged, so a hit uses up the same number of
    // draws whether or not a blob follows. Moving the test below ahead of this loop would change
    // later random results.
    for (int& radius : radii) radius = int((*s.rng)() % uint32_t(r - min_r + 1)) + min_r;
    if (variant < 0 || durability(w, m) > f.max_durability) return;
    for (int dy = -r; dy < r; ++dy)
        for (int dx = -r; dx < r; ++dx) {
            // Each of the 32 directions has its own radius, which gives the blob a ragged outline
            // instead of a circle.
            const int radius = radii[angle_sector(dx, dy)];
            if (dx * dx + dy * dy > radius * radius) continue;
            const int i = window_cell_index(w, hx + dx, hy + dy);
            // Only cells of the material that was hit change, so a blob stops at seams to other
            // ground and does not fill air.
            if (i < 0 || material_of_word(w.cells[i]) != m) continue;
            // The shade bits stay and only the material is exchanged, so the loosened cell keeps
            // its shade.
            s.set_window_cell(i, (w.cells[i] & kCellShadeMask) | uint32_t(variant));
        }
}

// The first breakable window cell on the way to the end point, in unit steps.
bool trace_to_breakable(const LooseWindow& w, double x, double y, double ex, double ey, double limit, int32_t& hx,
                        int32_t& hy) {
    const double dx = ex - x, dy = ey - y, length = std::sqrt(dx * dx + dy * dy);
    const int steps = std::min(int(std::ceil(length)), 1024);
    for (int i = 0; i <= steps; ++i) {
        // Dividing by the length makes each step one cell long. A length of 2.5 gives 3 steps, the
        // last at t = 1.2, half a cell past the end. A zero length tests the start cell alone.
        const double t = length > 0 ? double(i) / length : 0.0;
        const int32_t cx = int32_t(std::floor(x + dx * t)), cy = int32_t(std::floor(y + dy * t));
        const int c = window_cell_index(w, cx, cy);
        // A point outside the window is passed over and the trace goes on, unlike the ray of a
        // blob.
        if (c >= 0 && cell_breakable(w, material_of_word(w.cells[c]), limit)) {
            hx = cx;
            hy = cy;
            return true;
        }
    }
    return false;
}

int chunk_material(const LooseWindow& w, const std::string& text) {
    if (!w.materials) return -1;
    if (text.empty() || text == "0") {
        const MaterialDef* m = w.materials->find("concrete_collapsed");
        return m ? m->index : -1;
    }
    // Text that starts with a digit is taken as a material index, not a name. The cast is needed
    // because isdigit is undefined for negative char values.
    if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        const int i = std::atoi(text.c_str());
        return size_t(i) < w.materials->size() ? i : -1;
    }
    const MaterialDef* m = w.materials->find(text);
    return m ? m->index : -1;
}

// Every opaque pixel's open sides turn their world cells to dust.
void throw_dust(const LooseWindow& w, const LooseChunk& c, const Image& picture, const LooseGroundServices& s) {
    // A position beyond the picture counts as open, so opaque pixels on its border also throw dust
    // outwards.
    const auto opaque = [&picture](int px, int py) {
        return px >= 0 && py >= 0 && px < picture.width && py < picture.height &&
               (picture.pixels[size_t(py) * size_t(picture.width) + size_t(px)] >> 24) != 0;
    };
    constexpr int kSides[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int py = 0; py < picture.height; ++py)
        for (int px = 0; px < picture.width; ++px) {
            if (!opaque(px, py)) continue;
            for (const auto& side : kSides) {
                if (opaque(px + side[0], py + side[1])) continue;
                const int32_t cx = c.ox + px + side[0], cy = c.oy + py + side[1];
                const int i = window_cell_index(w, cx, cy);
                if (i < 0) continue;
                const int m = material_of_word(w.cells[i]);
                const MaterialDef* def = material_def(w, m);
                // A cell next to several opaque pixels throws dust once: the first visit sets it
                // to 0 and later ones stop here. Durability is not asked, so the rim may lose
                // ground that the cut would have spared.
                if (m == 0 || !def) continue;
                s.set_window_cell(i, 0);
                ParticleRequest p;
                p.x = float(cx) + 0.5f;
                p.y = float(cy) + 0.5f;
                // Lifetimes start at 300 and spread over another 300. The speeds below spread 40
                // to either side, divided by 60. These draws happen even when no particle receiver
                // is set.
                p.lifetime = float(300 + 300 * unit(s));
                p.vy = float((80 * unit(s) - 40) / 60);
                p.vx = float((80 * unit(s) - 40) / 60);
                p.gravity = 1.0f / 36;
                p.kind = particle_kind::cosmetic;
                p.colour = (material_colour(*def) & kParticleColourMask) | kParticleNotEmittedBit;
                p.material = m;
                if (s.push_particle) s.push_particle(p);
            }
        }
}

// Breaks one chunk out of the ground; true when a body was made.
bool break_chunk(const LooseWindow& w, const LooseGroundFields& f, double x, double y, int entity,
                 const LooseGroundServices& s) {
    const double angle = (2 * unit(s) - 1) * f.chunk_max_angle;
    int32_t hx = 0, hy = 0;
    if (!trace_to_breakable(w, x, y, x + f.max_distance * std::sin(angle), y - f.max_distance * std::cos(angle),
                            f.max_durability, hx, hy))
        return false;
    const std::string path = expand_collapse_range(f.collapse_images, *s.rng);
    const Image& picture = s.collapse_image(path);
    if (picture.pixels.empty() || picture.width > 64 || picture.height > 64) {
        if (s.script_log)
            std::printf("loose ground: image %s %dx%d not usable%c", path.c_str(), picture.width, picture.height, '\n');
        return false;
    }
    const int material = chunk_material(w, f.chunk_material);
    // Room for the body is asked before the cut, because cutting empties the cells and nothing
    // puts them back.
    if (s.chunk_fits && !s.chunk_fits(picture.width, picture.height)) return false;
    LooseChunk chunk = cut_loose_chunk(w, picture, hx, hy, f.max_durability, s);
    // A cut of one cell or none makes no body and throws no dust, though a cell already taken
    // stays empty.
    if (chunk.cells <= 1) return false;
    chunk.material = material;
    chunk.picture = path;
    // Dust follows the cut, so the piece's own cells are already air and only the ground around it
    // is touched.
    throw_dust(w, chunk, picture, s);
    const int slot = s.make_chunk_body(chunk);
    if (slot < 0) return false;
    if (s.script_log)
        std::printf("frame %d: loose ground %d: chunk %s of %d cells at (%d, %d) slot %d%c", s.frame, entity,
                    path.c_str(), chunk.cells, hx, hy, slot, '\n');
    return true;
}

LooseGroundFields loose_ground_fields(EntityRuntime& world, int c) {
    LooseGroundFields f;
    f.max_durability = world.component_number_or(c, "max_durability", f.max_durability);
    f.max_distance = world.component_number_or(c, "max_distance", f.max_distance);
    f.probability = world.component_number_or(c, "probability", f.probability);
    f.max_angle = world.component_number_or(c, "max_angle", f.max_angle);
    f.min_radius = world.component_number_or(c, "min_radius", f.min_radius);
    f.max_radius = world.component_number_or(c, "max_radius", f.max_radius);
    f.chunk_count = world.component_number_or(c, "chunk_count", f.chunk_count);
    f.chunks_done = world.component_number_or(c, "mChunkCount", f.chunks_done);
    f.chunk_probability = world.component_number_or(c, "chunk_probability", f.chunk_probability);
    f.chunk_max_angle = world.component_number_or(c, "chunk_max_angle", f.chunk_max_angle);
    f.collapse_images = world.component_text_or(c, "collapse_images", "");
    f.chunk_material = world.component_text_or(c, "chunk_material", "");
    return f;
}

}  // namespace

int window_cell_index(const LooseWindow& w, int32_t x, int32_t y) {
    // The subtraction is done in 64 bits so that far apart coordinates cannot overflow. With the
    // origin at (-100, 0), cell (-98, 2) gives 2 * 1024 + 2 = 2050.
    const int64_t lx = int64_t(x) - w.x0, ly = int64_t(y) - w.y0;
    if (lx < 0 || ly < 0 || lx >= kWindowW || ly >= kWindowH) return -1;
    return int(ly * kWindowW + lx);
}

bool cell_breakable(const LooseWindow& w, int material, double durability_limit) {
    if (material == 0) return false;
    const uint32_t flags = flag_word(w, material);
    // Besides a missing static bit, the lower of the two bits in 0x180 set without the upper one
    // rules a material out.
    if ((flags & kMatKindStatic) == 0 || (flags & 0x180u) == 0x80u) return false;
    return durability(w, material) <= durability_limit;
}

int angle_sector(double dx, double dy) {
    double a = std::atan2(dy, dx);
    if (a < 0) a += 2 * std::numbers::pi;
    // Straight down (0, 1) is a quarter turn and gives sector 8, straight up gives 24. The clamp
    // catches an angle that rounds to a full turn, which would otherwise index past the 32 radii.
    return std::clamp(int(std::floor(a / (2 * std::numbers::pi) * 32)), 0, 31);
}

std::string expand_collapse_range(const std::string& text, std::mt19937& rng) {
    const size_t open = text.find("$[");
    if (open == std::string::npos) return text;
    const size_t close = text.find(']', open + 2);
    if (close == std::string::npos) return text;
    int a = 0, b = 0;
    char tail = 0;
    const std::string range = text.substr(open + 2, close - open - 2);
    // The extra %c detects text after the second number: only a result of exactly 2 means a clean
    // range. "rock_$[1-3].png" with a draw of 4 picks 4 % 3 + 1 = 2 and becomes "rock_2.png".
    if (std::sscanf(range.c_str(), "%d-%d%c", &a, &b, &tail) != 2 || a > b) return text;
    const int pick = int(rng() % uint32_t(int64_t(b) - a + 1)) + a;
    return text.substr(0, open) + std::to_string(pick) + text.substr(close + 1);
}

LooseChunk cut_loose_chunk(const LooseWindow& w, const Image& picture, int32_t hit_x, int32_t hit_y,
                           double durability_limit, const LooseGroundServices& s) {
    LooseChunk c;
    c.width = picture.width;
    c.height = picture.height;
    c.hit_x = hit_x;
    c.hit_y = hit_y;
    // Centres the picture on the hit cell: width 5 and a hit at x 100 give 98, covering 98 to 102.
    c.ox = hit_x - picture.width / 2;
    c.oy = hit_y - picture.height / 2;
    // Starts fully transparent, so pixels whose cell is outside the window or not breakable stay
    // holes in the chunk.
    c.pixels.assign(picture.pixels.size(), 0);
    for (int py = 0; py < picture.height; ++py)
        for (int px = 0; px < picture.width; ++px) {
            const size_t at = size_t(py) * size_t(picture.width) + size_t(px);
            if ((picture.pixels[at] >> 24) == 0) continue;
            const int i = window_cell_index(w, c.ox + px, c.oy + py);
            if (i < 0) continue;
            const int m = material_of_word(w.cells[i]);
            if (!cell_breakable(w, m, durability_limit)) continue;
            const MaterialDef* def = material_def(w, m);
            c.pixels[at] = def ? material_cell_pixel(*def, w.textures ? *w.textures : kNoTextures, c.ox + px, c.oy + py)
                               : 0xFF000000u;
            s.set_window_cell(i, 0);
            ++c.cells;
        }
    return c;
}

double run_loose_ground(const LooseWindow& w, const LooseGroundFields& f, double x, double y, int entity,
                        const LooseGroundServices& s) {
    if (f.probability > unit(s)) loosen_blob(w, f, x, y, s);
    double done = f.chunks_done;
    // A chunk_count of -1 means no limit. Returning here skips the second draw, so a finished
    // component uses fewer random numbers.
    if (!s.make_chunk_body || (f.chunk_count != -1 && done >= f.chunk_count)) return done;
    // Only a chunk that became a body counts; a failed attempt leaves the number as it was, even
    // if cells were removed.
    if (f.chunk_probability > unit(s) && break_chunk(w, f, x, y, entity, s)) done += 1;
    return done;
}

void run_loose_ground_entities(EntityRuntime& world, const ReadBacks& reads, const LooseWindow& w,
                               const LooseGroundServices& s) {
    static const std::string kType = "LooseGroundComponent";
    for (const int entity : world.entities_with_component(kType)) {
        const EntityRecord* record = world.find_entity(entity);
        if (!record || !record->alive) continue;
        const WorldPoint at = entity_world_position(world, reads, entity);
        if (window_cell_index(w, int32_t(std::floor(at.x)), int32_t(std::floor(at.y))) < 0) continue;
        for (const int c : world.get_components(entity, kType, "", false)) {
            const LooseGroundFields fields = loose_ground_fields(world, c);
            const double done = run_loose_ground(w, fields, at.x, at.y, entity, s);
            if (done != fields.chunks_done) world.set_component_value(c, "mChunkCount", LVal::number(done));
        }
    }
}

}  // namespace kr
