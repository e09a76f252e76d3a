/*
 * Works out which rigid body pixels an explosion removes and which it chars. Nearby opaque pixels
 * go into a hash index of world cells, rays are cast through that index and the terrain window,
 * and each cell's distance is then compared with its ray's reach. Removals are queued, while
 * charring changes the atlas at once. The scratch tables live in the context, so two blasts must
 * not run on one context at the same time. Adding or moving a random draw changes the results that
 * follow, since the generator is shared.
 */
#include "physics/body_blast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "data/fnv_hash.h"
#include "data/material_gpu.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "physics/body_material.h"
#include "physics/body_pixels.h"
#include "physics/pending_pixel_removals.h"
#include "physics/rigid_body_table.h"

namespace kr {

namespace {

constexpr int kWindowW = 1024, kWindowH = 576;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kLiquidHoldingHp = 1e8;  // a body holding liquid above these hit points is never blasted
constexpr double kDefaultTerrainBudget = 20000;
constexpr uint32_t kDebrisColourBits = 0x01000000;

// The casts through uint32_t keep a negative y from spreading its sign over x: (2, -1) gives
// 0x00000002ffffffff.
uint64_t cell_key(int x, int y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }

int floor_int(double v) { return int(std::floor(v)); }

// The blast's view of every material, made again when the material count changes.
const std::vector<BlastMaterial>& blast_materials(BodyBlastContext& c) {
    const size_t n = c.materials ? c.materials->size() : 0;
    if (c.blast_materials.size() != n) {
        c.blast_materials.assign(n, BlastMaterial{});
        for (size_t i = 0; i < n; ++i) {
            const MaterialDef& m = c.materials->materials[i];
            c.blast_materials[i] = {m.prop_float("hp", 100), m.prop_float("durability", 0),
                                    m.prop_int("stainable", 1) != 0};
        }
    }
    return c.blast_materials;
}

// Whether the record's body takes part in the blast, with its slot's sprite instance.
const SpriteInstance* blastable_body(BodyBlastContext& c, int record, double x, double y, double radius) {
    const RigidBodyTable& table = *c.bodies;
    if (table.is_free(record)) return nullptr;
    const int slot = table.record(record).owner;
    if (slot < 0 || size_t(slot) >= c.ents.size()) return nullptr;
    const EntityState& e = c.ents[size_t(slot)];
    if (e.st.x != int32_t(EntityKind::body) || (e.st.w & ent_flag::freed) != 0) return nullptr;
    if (e.ex7.y > 0 && e.hp.x > kLiquidHoldingHp) return nullptr;
    // Without slot_entities the entity stays 0 and the body is left alone.
    const int entity = c.slot_entities && size_t(slot) < c.slot_entities->size() ? (*c.slot_entities)[size_t(slot)] : 0;
    if (entity == 0) return nullptr;
    if (c.world && c.world->find_entity(entity) && c.world->has_tag(entity, "item") &&
        !has_body_modified_script(c.world, entity))
        return nullptr;
    // Written as a negated <= so that a NaN position is turned away too. With radius 20, a body at
    // distance 44 still takes part.
    if (!(std::hypot(double(e.a.x) - x, double(e.a.y) - y) <= radius + kBlastBodyReach)) return nullptr;
    const int sprite = c.entity_table->sprite_index_of(slot);
    return sprite < 0 ? nullptr : &c.entity_table->sprites[size_t(sprite)];
}

size_t key_hash(uint64_t key) { return size_t(fnv1a64(&key, sizeof key)); }

// The slot of the key in the index: the cell's slot, or the empty slot where it would go.
size_t index_slot(const BodyBlastScratch& s, uint64_t key) {
    // The mask needs a non-empty index with a power of two length, which grow_index provides.
    // Probing ends because add_pixel keeps at least half the slots empty.
    const size_t mask = s.index.size() - 1;
    size_t i = key_hash(key) & mask;
    while (s.index[i] != 0 && s.keys[i] != key) i = (i + 1) & mask;
    return i;
}

// The cell holding the key, -1 for none.
int find_cell(const BodyBlastScratch& s, uint64_t key) { return s.index[index_slot(s, key)] - 1; }

void grow_index(BodyBlastScratch& s) {
    // A new length changes the mask, so the index is rebuilt from the cells, which keep their
    // numbers.
    s.index.assign(s.index.empty() ? 1024 : s.index.size() * 2, 0);
    s.keys.assign(s.index.size(), 0);
    s.used.clear();
    for (size_t c = 0; c < s.cells.size(); ++c) {
        const uint64_t key = cell_key(s.cells[c].x, s.cells[c].y);
        const size_t i = index_slot(s, key);
        s.index[i] = int(c) + 1;
        s.keys[i] = key;
        s.used.push_back(i);
    }
}

// Empties the index by the slots it took.
void clear_index(BodyBlastScratch& s) {
    // Old keys stay behind: index_slot compares a key only where the index is not 0. The work
    // follows the last blast's cells, not the table's length.
    for (const size_t i : s.used) s.index[i] = 0;
    s.used.clear();
}

void add_pixel(BodyBlastScratch& s, int cx, int cy, const BlastPixel& p) {
    const uint64_t key = cell_key(cx, cy);
    size_t slot = index_slot(s, key);
    if (s.index[slot] == 0) {
        // The cell is added before the size test, so grow_index places it too and the slot must be
        // looked up again. In 1024 slots the 513th cell triggers this: 513 * 2 > 1024.
        s.cells.push_back({cx, cy});
        if (s.cells.size() * 2 > s.index.size()) {
            grow_index(s);
            slot = index_slot(s, key);
        } else {
            s.index[slot] = int(s.cells.size());
            s.keys[slot] = key;
            s.used.push_back(slot);
        }
    }
    BodyBlastScratch::Cell& cell = s.cells[size_t(s.index[slot] - 1)];
    const int i = int(s.pixels.size());
    s.pixels.push_back(p);
    s.next.push_back(-1);
    // Appended at the tail, so that walking from `first` meets the pixels in the order of
    // collection, in which the rays pay for them.
    if (cell.last >= 0)
        s.next[size_t(cell.last)] = i;
    else
        cell.first = i;
    cell.last = i;
}

// Step 2: the opaque pixels of the bodies near the blast, by the cell their centre falls in.
void collect_pixels(BodyBlastContext& c, double x, double y, double radius, double reach) {
    BodyBlastScratch& s = c.scratch;
    const std::vector<BlastMaterial>& materials = blast_materials(c);
    const int count = std::max(*c.bodies->count, 0);
    s.body_offset.assign(size_t(count), -1);
    const std::vector<uint32_t>& atlas = c.entity_table->atlas;
    for (int i = 0; i < count; ++i) {
        const SpriteInstance* sprite = blastable_body(c, i, x, y, radius);
        if (!sprite) continue;
        const EntityState& e = c.ents[size_t(c.bodies->record(i).owner)];
        const int m = body_material_of(*c.body_tables, i, e.ex5.z);
        BlastMaterial props;
        // A body whose material is unknown keeps BlastMaterial's defaults. Otherwise the fraction
        // of its hit points is cut off, so 99.7 counts as 99.
        if (m >= 0 && size_t(m) < materials.size()) {
            props = materials[size_t(m)];
            props.hp = std::trunc(props.hp);
        }
        const SpriteImage& image = sprite->stand;
        // An image that does not lie wholly in the atlas is skipped before its offset is noted, so
        // no later step indexes with it.
        if (image.width <= 0 || image.height <= 0 || image.offset < 0 ||
            size_t(image.offset) + size_t(image.width) * size_t(image.height) > atlas.size())
            continue;
        s.body_offset[size_t(i)] = image.offset;
        const BodyPixelPlacement place(e.a.x, e.a.y, sprite->offset_x, sprite->offset_y, e.a.z);
        const double reach2 = reach * reach;
        for (int row = 0; row < image.height; ++row)
            for (int column = 0; column < image.width; ++column) {
                const uint32_t word = atlas[size_t(image.offset) + size_t(row) * size_t(image.width) + size_t(column)];
                if (!body_pixel_opaque(word)) continue;
                double px = 0, py = 0;
                place.centre(column, row, px, py);
                const double dx = px - x, dy = py - y;
                if (!(dx * dx + dy * dy <= reach2)) continue;
                add_pixel(s, floor_int(px), floor_int(py),
                          {i, row * image.width + column, props.hp, props.durability, word & 0xffffffu,
                           props.stainable});
            }
    }
}

enum class TerrainStep { passes, edge, stops };

// What the terrain cell at (cx, cy) does to a ray and its budget.
TerrainStep terrain_step(BodyBlastContext& c, const std::vector<BlastMaterial>& materials, int cx, int cy,
                         double max_durability, double& budget) {
    const int wx = cx - c.cells_x, wy = cy - c.cells_y;
    if (!c.cells || wx < 0 || wy < 0 || wx >= kWindowW || wy >= kWindowH) return TerrainStep::edge;
    const uint32_t cell = c.cells[size_t(wy) * kWindowW + size_t(wx)];
    const uint32_t m = cell & 0xffffu;
    if (m == 0 || m >= materials.size() || (size_t(m) + 1) * kMaterialRecordWords > c.material_records.size())
        return TerrainStep::passes;
    // The second word of a material's record holds the flags. Cells that are neither sandy nor
    // solid cost the ray nothing.
    const uint32_t flags = c.material_records[size_t(m) * kMaterialRecordWords + 1];
    const bool sandy = (flags & 8) != 0, solid = (flags & 1) != 0 && (flags & 2) == 0;
    if (!sandy && !solid) return TerrainStep::passes;
    // Hit points are rounded to steps of 50 and cost at least one step: 120 gives round(2.4) * 50
    // = 100, and 10 gives 50.
    double cost = std::clamp(std::round(double(materials[m].hp) / 50), 1.0, 4095.0) * 50;
    // Bits 24 and 25 of the cell take a quarter off per unit, so a value of 3 turns a cost of 100
    // into 25.
    if ((flags & 1) != 0) cost *= 1 - 0.25 * double((cell >> 24) & 3);
    // The charge is capped at what is left: with 60 left and a cost of 100, the budget ends at
    // exactly 0 and the ray stops.
    budget -= std::clamp(cost, 0.0, std::max(budget, 0.0));
    return materials[m].durability > max_durability || budget <= 0 ? TerrainStep::stops : TerrainStep::passes;
}

// Step 4: how far each ray reaches into the bodies and into the terrain.
void cast_rays(BodyBlastContext& c, double x, double y, double radius, double max_durability, double energy) {
    BodyBlastScratch& s = c.scratch;
    const std::vector<BlastMaterial>& materials = blast_materials(c);
    const double radius2 = radius * radius;
    const int x0 = floor_int(x), y0 = floor_int(y);
    for (int j = 0; j < kBlastRays; ++j) {
        const double angle = j * kTwoPi / kBlastRays;
        const double dir_x = std::cos(angle), dir_y = std::sin(angle);
        // Bodies and terrain draw on separate purses that both start from the energy, so what a
        // body costs is not taken from the terrain's budget. A negative energy gives the terrain
        // its default.
        double e = energy, budget = energy >= 0 ? energy : kDefaultTerrainBudget;
        // `body` and `terrain` are squared distances, -1 until found; `prev` is the squared
        // distance at which the ray entered the cell before.
        double body = -1, terrain = -1, fraction = 0, prev = 0, last_k2 = 0;
        int last_x = x0, last_y = y0;
        for (int k = 1; k <= kBlastRaySteps && (body < 0 || terrain < 0); ++k) {
            const double k2 = double(k) * k;
            last_k2 = k2;
            if (k2 >= radius2) break;
            const int cx = floor_int(x + k * dir_x), cy = floor_int(y + k * dir_y);
            // A step of 1 along a slanted ray can land twice in one cell, which must be paid for
            // once.
            if (cx == last_x && cy == last_y) continue;
            last_x = cx;
            last_y = cy;
            if (body < 0)
                if (const int found = find_cell(s, cell_key(cx, cy)); found >= 0)
                    for (int p = s.cells[size_t(found)].first; p >= 0; p = s.next[size_t(p)]) {
                        const BlastPixel& px = s.pixels[size_t(p)];
                        e -= px.hp;
                        // A pixel that cannot be paid for in full stops the ray before its cell.
                        // With 30 left and 100 hit points, e becomes -70 and the fraction is (100
                        // - 70) / 100 = 0.3.
                        if (e < 0) {
                            fraction = (px.hp + e) / std::max(double(px.hp), 1.0);
                            body = prev;
                            break;
                        }
                        // A paid pixel can still be too durable. The fraction then stays 0, so
                        // body_blast does not extend this reach.
                        if (px.durability > max_durability) {
                            body = prev;
                            break;
                        }
                    }
            if (terrain < 0) switch (terrain_step(c, materials, cx, cy, max_durability, budget)) {
                    case TerrainStep::passes: break;
                    case TerrainStep::edge: terrain = prev; break;
                    case TerrainStep::stops: terrain = prev + (c.random_unit() < 0.5 ? 1 : 0); break;
                }
            prev = k2;
        }
        // A ray that no body stopped reaches the radius or the first step past it, whichever is
        // farther: radius 10.5 gives max(110.25, 11 * 11) = 121.
        if (body < 0) body = std::max(radius2, last_k2);
        if (terrain < 0) terrain = radius2;
        s.body_reach[j] = float(body);
        s.fraction[j] = float(fraction);
        s.terrain_reach[j] = float(terrain);
    }
}

int ray_of(int dx, int dy) {
    if (dx == 0 && dy == 0) return 0;
    // Adding a full turn makes negative angles positive, and the last % catches a result rounded
    // up to 360. For (-1, -2) atan2 gives about -116.6 degrees, so the ray is 243.
    return int(std::fmod(std::atan2(double(dy), double(dx)) + kTwoPi, kTwoPi) * kBlastRays / kTwoPi) % kBlastRays;
}

// The reach at a cell: the shortest body reach of the five rays around it and its own ray's terrain reach.
double cell_reach(const BodyBlastScratch& s, int ray) {
    double reach = s.terrain_reach[ray];
    // Indices wrap, so ray 0 looks at rays 358 to 2. Taking the minimum widens an obstacle's
    // shadow to its neighbours.
    for (int d = -2; d <= 2; ++d) reach = std::min(reach, double(s.body_reach[(ray + d + kBlastRays) % kBlastRays]));
    return reach;
}

void throw_debris(BodyBlastContext& c, const BodyBlastScratch::Cell& cell, double dir_x, double dir_y,
                  uint32_t colour) {
    double r[6];
    // Six draws are made even when push_particle is empty, so the generator's sequence does not
    // depend on it.
    for (double& v : r) v = c.random_unit();
    const double speed = 100 + 100 * r[0];
    ParticleRequest p;
    p.x = float(cell.x + 0.5);
    p.y = float(cell.y + 0.5);
    p.vx = float((0.65 + 0.7 * r[2]) * 0.1 * speed * (dir_x + 0.2 * r[1] - 0.1) / 60);
    p.vy = float((0.65 + 0.7 * r[4]) * 0.1 * speed * (dir_y + 0.2 * r[3] - 0.1) / 60);
    p.lifetime = float((5 + 5 * r[5]) * 60);
    p.gravity = float(1.0 / 36);
    p.colour = (colour & kParticleColourMask) | kDebrisColourBits;
    p.kind = particle_kind::cosmetic;
    if (c.push_particle) c.push_particle(p);
}

// The word darkened by `amount`, each channel kept at kCharFloor or above; false when it is already that dark.
bool char_word(uint32_t& word, double amount) {
    const int r = int((word >> 16) & 0xff), g = int((word >> 8) & 0xff), b = int(word & 0xff);
    // The brightest channel decides. At amount 0.5 a channel of 200 becomes 100, while one of 30
    // would become 15 and is held at 19.
    if (std::max({r, g, b}) < kCharFloor) return false;
    const auto dark = [amount](int v) { return uint32_t(std::max(int(v * (1 - amount)), kCharFloor)); };
    word = (word & 0xff000000u) | dark(r) << 16 | dark(g) << 8 | dark(b);
    return true;
}

void make_stain_noise(BodyBlastContext& c) {
    // One value per ray, between 0 and 1: up to half from a random draw, up to half from a sine
    // over the ray number. Later blasts on this context reuse it.
    c.stain_noise.resize(kBlastRays);
    for (int j = 0; j < kBlastRays; ++j) c.stain_noise[size_t(j)] = float(0.5 * c.random_unit() + 0.25 * (std::sin(j / 90.0) + 1));
}

}  // namespace

bool has_body_modified_script(EntityRuntime* world, int entity) {
    if (!world) return false;
    for (const int id : world->get_components(entity, "LuaComponent", "", true)) {
        const ComponentRecord* component = world->find_component(id);
        if (!component) continue;
        const auto it = component->fields.find("script_physics_body_modified");
        if (it != component->fields.end() && !it->second.empty()) return true;
    }
    return false;
}

void body_blast(BodyBlastContext& c, double x, double y, double radius, double max_durability, double energy,
                double stain_radius) {
    if (!(radius > 0) || !std::isfinite(x) || !std::isfinite(y) || !c.bodies || !c.entity_table || !c.body_tables ||
        !c.removals || !c.random_unit)
        return;
    // The ring's width: with radius 20, a stain radius of 0 gives 8, 5 gives 5 and -1 gives 0.
    const double ring = stain_radius > 0 ? stain_radius : stain_radius == 0 ? 0.4 * radius : 0;
    const double outer = radius + ring;
    // Turns the stain noise by 0 to 180 rays for this blast; % 181 keeps a draw of 1 in range.
    const int rot = int(c.random_unit() * 181) % 181;
    if (c.log)
        std::printf("bodyBlast at (%.0f, %.0f) r %.1f max durability %.0f energy %.0f%c", x, y, radius, max_durability,
                    energy, '\n');
    BodyBlastScratch& s = c.scratch;
    if (s.index.empty()) grow_index(s);
    clear_index(s);
    s.cells.clear();
    s.pixels.clear();
    s.next.clear();
    // The extra 2 covers a change of measure: pixels are collected by their exact centre but
    // judged by whole cells, and rounding down can shift that distance by up to the square root of
    // 2.
    collect_pixels(c, x, y, radius, outer + 2);
    if (s.pixels.empty()) return;
    cast_rays(c, x, y, radius, max_durability, energy);

    const int x0 = floor_int(x), y0 = floor_int(y);
    const double radius2 = radius * radius, outer2 = outer * outer;
    int removed = 0, charred = 0;
    for (const BodyBlastScratch::Cell& cell : s.cells) {
        const int dx = cell.x - x0, dy = cell.y - y0;
        const double d2 = double(dx) * dx + double(dy) * dy;
        if (d2 > outer2) continue;
        const int ray = ray_of(dx, dy);
        double reach = cell_reach(s, ray);
        // A ray stopped by a partly paid pixel may go one cell deeper, with a chance of three
        // times the fraction: 0.2 gives 60 percent, and a reach of 100 becomes (10 + 1)^2 = 121.
        if (reach > 1 && 3 * double(s.fraction[ray]) > c.random_unit()) reach = std::pow(std::sqrt(reach) + 1, 2);
        if (d2 < reach && d2 <= radius2) {
            const double length = std::sqrt(d2);
            const double dir_x = length > 0 ? dx / length : 0, dir_y = length > 0 ? dy / length : 0;
            // Bodies that overlap in this cell lose their pixels together.
            for (int p = cell.first; p >= 0; p = s.next[size_t(p)]) {
                const BlastPixel& px = s.pixels[size_t(p)];
                c.removals->add_at_once(px.body, px.pixel);
                ++removed;
                throw_debris(c, cell, dir_x, dir_y, px.colour);
            }
            continue;
        }
        // The second test keeps the divisor outer2 - radius2 above 0 when the ring is too small to
        // change the sum.
        if (!(ring > 0) || !(outer > radius)) continue;
        // Fades outwards from the reach. With radius 10 and ring 4, d2 = 121 gives 1 - 21 / 96 =
        // 0.78 at full reach, but 1 - 72 / 96 = 0.25 where the ray stopped at 49.
        const double t = std::clamp(1 - (d2 - std::min(radius2, reach)) / (outer2 - radius2), 0.0, 1.0);
        if (c.stain_noise.empty()) make_stain_noise(c);
        const double amount =
            (0.5 + 0.2 * c.random_unit()) * double(c.stain_noise[size_t((rot + ray) % kBlastRays)]) * t * t;
        if (!(amount > 0)) continue;
        std::vector<uint32_t>& atlas = c.entity_table->atlas;
        for (int p = cell.first; p >= 0; p = s.next[size_t(p)]) {
            const BlastPixel& px = s.pixels[size_t(p)];
            const int offset = s.body_offset[size_t(px.body)];
            if (!px.stainable || offset < 0) continue;
            const size_t at = size_t(offset) + size_t(px.pixel);
            uint32_t word = atlas[at];
            if (!char_word(word, amount)) continue;
            atlas[at] = word;
            if (c.write_atlas_word) c.write_atlas_word(uint64_t(at) * 4, word);
            ++charred;
        }
    }
    if (c.log)
        std::printf("blast at (%.0f,%.0f) r=%.0f: %d body pixels go, %d charred%c", x, y, radius, removed, charred,
                    '\n');
}

}  // namespace kr
