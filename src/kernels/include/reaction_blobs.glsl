#ifndef KR_REACTION_BLOBS_GLSL
#define KR_REACTION_BLOBS_GLSL
// Reaction blobs: a fired reaction whose entry gives a cell a blob radius r
// turns the disc dx*dx + dy*dy <= r*r around that cell into the cell's output,
// the cells of its input material only when the entry restricts the blob, else
// every cell that is not static. With the lonely-pixel bit, an output cell
// with no output cell left or right of it then becomes air.
//
// react records a request at the cell's own window index (two words, written
// only by the invocation that owns the cell) and claims one of the slots by
// the cell's index hash, the lowest index winning a slot; burn applies the
// slots' requests. Both outcomes depend on the set of requests alone, never on
// the order of the invocations, and a speed step has at most one blob a slot.
// A cell in several discs takes the request of the lowest index.
//
// Request words: (output | radius << 16 | restricted << 24 | lonely << 25),
// then the input material. A slot key is the complement of the window index
// (0 = free), so atomicMax keeps the lowest index and the cleared buffer is free.
//
// Include after bind/cells.glsl and bind/mats.glsl.
#include "cell_state.glsl"
#include "material_record.glsl"
#include "work63_layout.glsl"
#include "tile_activity.glsl"

const uint kBlobRestricted = 1u << 24;
const uint kBlobLonely = 1u << 25;
const uint kBlobNone = 0xFFFFFFFFu;

uint blob_slot_of(uint index) { return (index * 2654435761u) >> 28; }

// From react: the cell at window index `index`, of input material `was`,
// becomes `made`; radius, restriction and the lonely bit from its entry.
void request_blob(uint index, uint made, uint was, uint radius, bool restricted, bool lonely)
{
    uint at = kWork63BlobRequests + 2u * index;
    work63[at] = made | (radius << 16) | (restricted ? kBlobRestricted : 0u) | (lonely ? kBlobLonely : 0u);
    work63[at + 1u] = was;
    atomicAdd(work63[kWork63Blobs], 1u);
    // A wide blob may reach any tile: burn runs them all this step.
    if (radius >= kBlobTileReach)
        work63[kWork63BurnArgs] = kTileCount;
    atomicMax(work63[kWork63BlobSlots + blob_slot_of(index)], ~index);
}

// The blob a window cell lies in: the request's centre index, or kBlobNone.
struct BlobCover {
    uint centre;
    uint request;
    uint was;
};

bool blob_converts(BlobCover c, uint index, uint material)
{
    if (c.centre == kBlobNone)
        return false;
    if (c.centre == index)
        return true;
    if ((c.request & kBlobRestricted) != 0u)
        return material == c.was;
    return (mat_kind(material) & kKindStatic) == 0u;
}

// The material a cell holds once the blobs are applied, before the lonely
// rule: also right when the cell was converted already, as its output passes
// its own blob's test or is kept.
uint blob_result(BlobCover c, uint index, uint material)
{
    return blob_converts(c, index, material) ? (c.request & 0xFFFFu) : material;
}

// Applies this step's blobs to the window cell (x, y), whose word is `cell`.
// True when the cell or a horizontal neighbour lies in a blob: such a cell
// takes no other work of the step, so the neighbour reads of the lonely rule
// see only cells that this pass leaves alone or converts.
bool apply_blobs(uint x, uint y, inout uint cell, inout uvec2 ext)
{
    // A CPU driver runs a loop body at least once: without requests the slots
    // are read once and found free.
    uint slots = work63[kWork63Blobs] == 0u ? 1u : kWork63BlobSlotCount;
    uint index = y * kGridW + x;
    BlobCover cover[3];
    for (uint k = 0u; k < 3u; ++k)
        cover[k] = BlobCover(kBlobNone, 0u, 0u);
    for (uint s = 0u; s < slots; ++s) {
        uint key = work63[kWork63BlobSlots + s];
        if (key == 0u)
            continue;
        uint centre = ~key;
        uint request = work63[kWork63BlobRequests + 2u * centre];
        uint was = work63[kWork63BlobRequests + 2u * centre + 1u];
        int r = int((request >> 16) & 0xFFu);
        int dy = int(y) - int(centre / kGridW);
        for (uint k = 0u; k < 3u; ++k) {
            int dx = int(x) + int(k) - 1 - int(centre % kGridW);
            if (dx * dx + dy * dy <= r * r && centre < cover[k].centre)
                cover[k] = BlobCover(centre, request, was);
        }
    }
    bool near = cover[0].centre != kBlobNone || cover[1].centre != kBlobNone || cover[2].centre != kBlobNone;
    uint m = cell_material(cell);
    if (!blob_converts(cover[1], index, m))
        return near;
    uint made = cover[1].request & 0xFFFFu;
    if ((cover[1].request & kBlobLonely) != 0u) {
        bool left = x > 0u && blob_result(cover[0], index - 1u, cell_material(cells[index - 1u])) == made;
        bool right = x + 1u < kGridW && blob_result(cover[2], index + 1u, cell_material(cells[index + 1u])) == made;
        if (!left && !right)
            made = 0u;
    }
    cell = cell_make(made, cell_shade(cell));
    ext = uvec2(0u);
    return true;
}
#endif
