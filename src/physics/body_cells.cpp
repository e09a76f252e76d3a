/*
 * Carries a rigid body's image over to world cells, and marks and sheds cracked body pixels. The
 * probe and the write share one walk over the image. A written cell goes to the host window, the
 * store, the GPU window and the chunk pool, as far as each is given. Cracking finds the body pixel
 * under a world cell, notes it under its image's atlas offset and lightens it; a later shedding
 * queues the noted pixels for removal and forgets them.
 */
#include "physics/body_cells.h"

#include <algorithm>
#include <cmath>

#include "data/material_gpu.h"
#include "data/material_table.h"
#include "entities/gpu_entity_table.h"
#include "physics/body_material.h"
#include "physics/body_pixels.h"
#include "physics/pending_pixel_removals.h"
#include "physics/rigid_body_table.h"

namespace kr {

namespace {

constexpr int kWindowW = 1024, kWindowH = 576;
constexpr int kChunkSide = 64;
constexpr uint32_t kMaterialBits = 0xffffu;
constexpr double kCrackLightening = 0.4;

int floor_int(double v) { return int(std::floor(v)); }

bool in_window(int x, int y, int origin_x, int origin_y) {
    return x >= origin_x && y >= origin_y && x - origin_x < kWindowW && y - origin_y < kWindowH;
}

size_t window_index(int x, int y, int origin_x, int origin_y) {
    return size_t(y - origin_y) * kWindowW + size_t(x - origin_x);
}

int32_t read_cell(const BodyCellProbe& p, int x, int y) {
    // The window copy wins over the stored cell where both have the place; with neither, the cell
    // is absent.
    if (p.cells && in_window(x, y, p.cells_x, p.cells_y))
        return int32_t(p.cells[window_index(x, y, p.cells_x, p.cells_y)]);
    return p.stored_cell ? p.stored_cell(x, y) : kAbsentCell;
}

// Absent is not empty: write_body_cells relies on this to leave absent cells alone.
bool empty(int32_t cell) { return cell != kAbsentCell && (uint32_t(cell) & kMaterialBits) == 0; }

// Present, not empty, and of material A or B.
bool holds_body_material(const BodyImageCells& image, int32_t cell) {
    if (cell == kAbsentCell || empty(cell)) return false;
    const int m = int(uint32_t(cell) & kMaterialBits);
    return m == image.material_a || m == image.material_b;
}

// The cells of the opaque pixels: first each pixel's own cell in row order, then, when the image is turned, for
// each pixel again the cells left of its own that close a gap of one or two cells up to a cell of the body's
// materials. The gaps wait for every own cell, so that a gap closes whichever of its two sides a pixel later
// in row order fills. `read` reads a cell (the probe watches it), `visit` gets each cell to be written and
// whether it is the pixel's own.
template <class Read, class Visit>
void walk_body_cells(const BodyImageCells& image, Read&& read, Visit&& visit) {
    if (!image.pixels || image.width <= 0 || image.height <= 0) return;
    const BodyPixelPlacement place(image.x, image.y, image.origin_x, image.origin_y, image.angle);
    const bool turned = !(image.angle == 0);  // a NaN angle counts as turned
    // `visit` may write, and the second pass must see those writes, so a writer's cells have to
    // show up through the probe it is paired with. For angle 0 the second pass is left out.
    for (int pass = 0; pass < (turned ? 2 : 1); ++pass)
        for (int row = 0; row < image.height; ++row)
            for (int column = 0; column < image.width; ++column) {
                const uint32_t colour = image.pixels[size_t(row) * size_t(image.width) + size_t(column)];
                if (!body_pixel_opaque(colour)) continue;
                double px = 0, py = 0;
                place.centre(column, row, px, py);
                const int x = floor_int(px), y = floor_int(py);
                if (pass == 0) {
                    visit(x, y, colour, true);
                } else if (holds_body_material(image, read(x - 2, y))) {
                    // Own cell 10 with body material in cell 8: the gap is cell 9.
                    visit(x - 1, y, colour, false);
                } else if (holds_body_material(image, read(x - 3, y))) {
                    // Own cell 10 with body material in 7 but not in 8: the gap is cells 9 and 8.
                    visit(x - 1, y, colour, false);
                    visit(x - 2, y, colour, false);
                }
            }
}

}  // namespace

// Projects the pixel's colour on the material's, so a ratio of 1 means equally bright. Ratios from
// 0.91 to 1.09 spread over 0 to 255, and those outside are clamped. An unknown or black material
// gives ratio 1, hence lround(127.5) = 128.
uint32_t matched_shade(std::span<const uint32_t> material_records, int material, uint32_t colour) {
    uint32_t m = 0;
    if (material >= 0 && (size_t(material) + 1) * kMaterialRecordWords <= material_records.size())
        m = material_records[size_t(material) * kMaterialRecordWords];
    double sum = 0, total = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double mc = double((m >> shift) & 0xff), pc = double((colour >> shift) & 0xff);
        sum += pc * mc;
        total += mc * mc;
    }
    const double ratio = total > 0 ? sum / total : 1;
    const double s = std::clamp((ratio - 1) / 0.18 + 0.5, 0.0, 1.0);
    return uint32_t(std::lround(s * 255));
}

// The targets are optional and have their own bounds, so a cell outside one window can still reach
// the store or the pool. `written` counts the call even if no target took the word.
void write_world_cell(BodyCellWriter& w, int x, int y, uint32_t word) {
    if (w.cells && in_window(x, y, w.cells_x, w.cells_y)) w.cells[window_index(x, y, w.cells_x, w.cells_y)] = word;
    if (w.store_cell) w.store_cell(x, y, int32_t(word));
    if (w.write_gpu_cell && in_window(x, y, w.gpu_x, w.gpu_y))
        w.write_gpu_cell(window_index(x, y, w.gpu_x, w.gpu_y), word);
    if (w.chunk_slots && w.write_pool_cell) {
        // Floor division and & 63 agree for negative places: x = -1 lies in chunk -1 at column 63.
        // With slot 2 and y = 5 the pool index is 2 * 4096 + 5 * 64 + 63 = 8575.
        const int cx = floor_int(x / double(kChunkSide)), cy = floor_int(y / double(kChunkSide));
        const uint64_t key = (uint64_t(uint32_t(cx)) << 32) | uint32_t(cy);
        if (const auto it = w.chunk_slots->find(key); it != w.chunk_slots->end())
            w.write_pool_cell(uint64_t(it->second) * kChunkSide * kChunkSide + uint64_t(y & 63) * kChunkSide +
                                  uint64_t(x & 63),
                              word);
    }
    ++w.written;
}

// Material in the low 16 bits, shade in the next 8, the top byte 0: material 5 with shade 128
// gives 0x00800005.
uint32_t cell_by_colour(std::span<const uint32_t> material_records, int material, uint32_t colour) {
    return (uint32_t(material) & kMaterialBits) | matched_shade(material_records, material, colour) << 16;
}

void write_cell_by_colour(BodyCellWriter& w, int x, int y, int material, uint32_t colour) {
    write_world_cell(w, x, y, cell_by_colour(w.material_records, material, colour));
}

// The result's flags are set here but not cleared, so the caller must pass a fresh one.
void probe_body_cells(const BodyImageCells& image, const BodyCellProbe& probe, BodyCellProbeResult& result) {
    const auto read = [&](int x, int y) {
        const int32_t cell = read_cell(probe, x, y);
        // Cells read just to look for a gap count as well, so an absent neighbour also reports
        // unloaded.
        if (cell == kAbsentCell) result.unloaded = true;
        return cell;
    };
    walk_body_cells(image, read, [&](int x, int y, uint32_t, bool own) {
        const int32_t cell = read(x, y);
        if (own && cell != kAbsentCell && !empty(cell)) result.occupied = true;
    });
}

void write_body_cells(const BodyImageCells& image, const BodyCellProbe& probe, BodyCellWriter& writer) {
    const auto read = [&](int x, int y) { return read_cell(probe, x, y); };
    // Neighbouring pixels mostly share their colour: the last one's cell word serves again.
    uint32_t last_colour = 0, last_word = cell_by_colour(writer.material_records, image.material_b, 0);
    walk_body_cells(image, read, [&](int x, int y, uint32_t colour, bool) {
        if (!empty(read(x, y))) return;
        if (colour != last_colour) {
            last_colour = colour;
            last_word = cell_by_colour(writer.material_records, image.material_b, colour);
        }
        write_world_cell(writer, x, y, last_word);
    });
}

CrackablePixel find_crackable_pixel(const CrackContext& c, int x, int y) {
    CrackablePixel found;
    if (!c.bodies || !c.entity_table || !c.body_tables || !c.materials) return found;
    const RigidBodyTable& table = *c.bodies;
    std::vector<uint32_t>& atlas = c.entity_table->atlas;
    // Where bodies overlap, the first match in record order wins.
    for (int i = 0; i < *table.count; ++i) {
        const int slot = table.record(i).owner;
        if (table.is_free(i) || slot < 0 || size_t(slot) >= c.ents.size()) continue;
        const EntityState& e = c.ents[size_t(slot)];
        if (e.st.x != int32_t(EntityKind::body) || (e.st.w & ent_flag::freed) != 0) continue;
        const int m = body_material_of(*c.body_tables, i, e.ex5.z);
        if (m < 0 || size_t(m) >= c.materials->size() || !(c.materials->materials[size_t(m)].prop_float("crackability", 0) > 0))
            continue;
        const int sprite = c.entity_table->sprite_index_of(slot);
        if (sprite < 0) continue;
        const SpriteInstance& instance = c.entity_table->sprites[size_t(sprite)];
        const SpriteImage& image = instance.stand;
        const double a = e.a.z, dx = x + 0.5 - e.a.x, dy = y + 0.5 - e.a.y;
        // Undoes the body's turn: the distance from its position is rotated by -a and moved to the
        // image's origin. At a = 0, with position 50, origin 8 and x = 45, the column is
        // floor(-4.5 + 8) = 3.
        const int column = floor_int(std::cos(a) * dx + std::sin(a) * dy + instance.offset_x);
        const int row = floor_int(std::cos(a) * dy - std::sin(a) * dx + instance.offset_y);
        if (column < 0 || row < 0 || column >= image.width || row >= image.height) continue;
        const size_t at = size_t(image.offset) + size_t(row) * size_t(image.width) + size_t(column);
        if (image.offset < 0 || at >= atlas.size() || (atlas[at] & 0x80000000u) == 0) continue;
        // The pointer goes into the atlas vector and holds only until that vector reallocates.
        return {i, row * image.width + column, image.offset, &atlas[at]};
    }
    return found;
}

bool crack_body_pixel(const CrackContext& c, int x, int y) {
    const CrackablePixel p = find_crackable_pixel(c, x, y);
    if (!p.word) return false;
    // Keyed by the image's atlas offset and not the record index; shed_cracked_pixels looks bodies
    // up by the same offset.
    if (c.body_cracks) (*c.body_cracks)[p.image_offset].insert(p.pixel);
    uint32_t w = *p.word;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double v = double((w >> shift) & 0xff);
        // A crack moves a channel 0.4 of the way to white: 100 becomes 100 + 155 * 0.4 = 162.
        // Alpha is kept.
        const uint32_t lit = uint32_t(std::lround(v + (255 - v) * kCrackLightening));
        w = (w & ~(0xffu << shift)) | lit << shift;
    }
    *p.word = w;
    if (c.write_atlas_word) c.write_atlas_word(uint64_t(p.image_offset + p.pixel) * 4, w);
    return true;
}

int shed_cracked_pixels(const CrackContext& c) {
    if (!c.body_cracks || c.body_cracks->empty()) return 0;
    int fell = 0;
    if (c.bodies && c.entity_table && c.removals) {
        const RigidBodyTable& table = *c.bodies;
        const std::vector<uint32_t>& atlas = c.entity_table->atlas;
        for (int i = 0; i < *table.count; ++i) {
            const int slot = table.record(i).owner;
            if (table.is_free(i) || slot < 0 || size_t(slot) >= c.ents.size()) continue;
            const int sprite = c.entity_table->sprite_index_of(slot);
            if (sprite < 0) continue;
            const SpriteInstance& instance = c.entity_table->sprites[size_t(sprite)];
            const auto cracked = c.body_cracks->find(instance.stand.offset);
            if (cracked == c.body_cracks->end() || instance.stand.width <= 0) continue;
            const EntityState& e = c.ents[size_t(slot)];
            const BodyPixelPlacement place(e.a.x, e.a.y, instance.offset_x, instance.offset_y, e.a.z);
            for (const int pixel : cracked->second) {
                const size_t at = size_t(instance.stand.offset) + size_t(pixel);
                // A noted pixel is tested again, since its atlas word may have changed after it
                // cracked.
                if (pixel < 0 || pixel >= instance.stand.width * instance.stand.height || at >= atlas.size() ||
                    !body_pixel_opaque(atlas[at]))
                    continue;
                c.removals->add_at_once(i, pixel);
                ++fell;
                // Without a generator the pixels still fall, but throw no particle.
                if (!c.random_unit) continue;
                double px = 0, py = 0;
                // The pixel number splits back into column and row: 35 in an image 16 wide is
                // column 3, row 2.
                place.centre(pixel % instance.stand.width, pixel / instance.stand.width, px, py);
                ParticleRequest r;
                r.x = float(px);
                r.y = float(py);
                r.vx = float((c.random_unit() * 15 - 7.5) / 60);
                r.vy = float((c.random_unit() * 15 - 7.5) / 60);
                r.lifetime = float((5 + 5 * c.random_unit()) * 60);
                r.gravity = float(1.0 / 36);
                r.colour = (atlas[at] & kParticleColourMask) | kParticleNotEmittedBit;
                r.kind = particle_kind::cosmetic;
                if (c.push_particle) c.push_particle(r);
            }
        }
    }
    // Marks go even when no body with their image was found or an input was null, so a crack lasts
    // for one shedding.
    c.body_cracks->clear();
    return fell;
}

}  // namespace kr
