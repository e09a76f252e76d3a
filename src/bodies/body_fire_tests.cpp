/*
 * Picks out bodies whose owner slot is live and has a material, and either writes one burning
 * pixel state per body or appends fire edits at body positions. run_body_fire_tests gates both by
 * the tick: lighting happens on a single tick, while fire is added again on every tick of its
 * window. Both walk the records in order and skip quietly when their output, the writer or the
 * edit list, is absent.
 */
#include "bodies/body_fire_tests.h"

#include <algorithm>
#include <cstdio>

#include "physics/rigid_body_table.h"

namespace kr {

namespace {

// A live record whose owner is one of the live slots and has a material.
bool burnable_body(const BodyFireTestWorld& w, int index) {
    if (w.bodies.is_free(index)) return false;
    const int owner = w.bodies.record(index).owner;
    return owner >= 0 && uint32_t(owner) < w.live_slots && size_t(owner) < w.ents.size() &&
           w.ents[size_t(owner)].ex5.z > 0;
}

// Clamped to the table's capacity, so a count above it can't lead the loops past the records; an
// unbound table counts as 0.
int record_count(const RigidBodyTable& bodies) {
    if (!bodies.count || !bodies.records) return 0;
    return std::min(*bodies.count, int32_t(kRigidBodiesMax));
}

void ignite(const BodyFireTestWorld& w) {
    if (!w.write_pixel_state) return;
    for (int i = 0, n = record_count(w.bodies); i < n; ++i) {
        if (!burnable_body(w, i)) continue;
        const int pixel = body_centre_pixel(w.bodies, w.bodies.record(i));
        if (pixel < 0) continue;
        // Blocks lie one after another by record index, with 4 bytes a pixel: pixel 10 of record 2
        // is 40 bytes into the third block.
        w.write_pixel_state(uint64_t(i) * kBodyPixelBlockBytes + uint64_t(pixel) * 4, kIgnitedPixelWord);
        std::printf("ignited body %d slot %d pixel %d%c", i, w.bodies.record(i).owner, pixel, '\n');
    }
}

void drop_fire(const BodyFireTestWorld& w) {
    if (!w.cell_edits || w.fire < 0) return;
    // The limit covers edits already in the list: with 58 present, two bodies get fire and later
    // records get none this tick.
    for (int i = 0, n = record_count(w.bodies); i < n && w.cell_edits->size() < kFireAtEditsBefore; ++i) {
        if (!burnable_body(w, i)) continue;
        const RigidBodyRecord& r = w.bodies.record(i);
        w.cell_edits->push_back(EditRecord{r.x, r.y, 4, 0, 1, float(w.fire), 1, 0});
    }
}

}  // namespace

int body_centre_pixel(const RigidBodyTable& bodies, const RigidBodyRecord& r) {
    if (!bodies.words || r.shape < 0 || uint32_t(r.shape) >= kRigidShapesMax) return -1;
    const RigidShapeHeader& h = bodies.header(r.shape);
    if (h.width <= 0 || h.height <= 0 || h.mask_word < kRigidShapeWordsFirst ||
        uint64_t(h.mask_word) + uint64_t(h.width) * uint64_t(h.height) > kRigidShapeWords)
        return -1;
    // The centre is measured in pixel indexes, and the strict comparison below lets the first of
    // equally near pixels win. In a solid 3 x 3 shape the centre is 1.5, 1.5, four pixels tie at
    // 0.5, and index 4 is returned.
    const double cx = h.width / 2.0, cy = h.height / 2.0;
    int best = -1;
    double best_d = 0;
    for (int row = 0; row < h.height; ++row)
        for (int col = 0; col < h.width; ++col) {
            const int index = row * h.width + col;
            // Indexes grow in row-major order, so once one has no state word none of the later
            // ones has, and the best so far is final.
            if (uint32_t(index) >= kBodyPixelBlockWords) return best;
            if (bodies.words[h.mask_word + uint32_t(index)] == 0) continue;
            const double d = (col - cx) * (col - cx) + (row - cy) * (row - cy);
            if (best < 0 || d < best_d) {
                best = index;
                best_d = d;
            }
        }
    return best;
}

void run_body_fire_tests(const BodyFireTestWorld& w) {
    if (w.ignite && w.frame == kBodyFireFirstTick) ignite(w);
    if (w.fire_at && w.frame >= kBodyFireFirstTick && w.frame <= kFireAtLastTick) drop_fire(w);
}

}  // namespace kr
