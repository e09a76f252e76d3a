/*
 * Checks burn blocks kept in a real GPU buffer while update_burning_bodies works on bodies of a
 * test world. The fixture makes the buffers, routes the clearing of a new body's pixels to the
 * device and lets a test write a block directly. Each test creates a body, writes its block, sets
 * the frame and runs one update. Results are then read back from the device or from the printed
 * dump line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bodies/burning_bodies.h"
#include "bodies/damage/body_world.h"
#include "core/glue/burning_body_hooks.h"
#include "gpu/gpu_fixture.h"

namespace kr {
namespace {

using test::gpu;

// A body world whose burn blocks live in a real work41 on the device, cleared for a new body as makeRigid does.
struct DeviceBurnWorld : test::BodyWorld {
    // Members are built in the order they are declared, and the initialiser of burning takes this
    // list, so it has to come first.
    std::vector<std::string> reaction_files;
    BurningBodies burning{f.slots, uploads, physics, materials, deaths, rng, reaction_files, {}, device_burn_blocks(gpu())};
    int wood = 0;

    DeviceBurnWorld() {
        GpuContext& g = gpu();
        // The size reaches one full block past the start of the spare block, so the spare block
        // fits at the end as well.
        g.make_buffer(g.work41, kBodyPixelSpareBlockByte + kBodyPixelBlockBytes, kUseStorage | kUseSrc | kUseDst,
                      kMemDevice);
        g.make_buffer(g.readback, kBodyPixelBlockBytes, kUseDst, kMemHost);
        g.zero_now(g.work41, 0, VK_WHOLE_SIZE);
        // Clears only the block of the given body, at body times the block size, and leaves the
        // blocks of other bodies as they are.
        physics.make_rigid_context->services.clear_body_pixels = [](int body) {
            gpu().zero_now(gpu().work41, uint64_t(body) * kBodyPixelBlockBytes, kBodyPixelBlockBytes);
        };
        wood = material("wood", {}, kMatKindStatic);
    }
    // The buffers belong to the context that gpu() returns, not to this object, and the next
    // fixture makes them again, so they are released here.
    ~DeviceBurnWorld() {
        gpu().destroy_buffer(gpu().work41);
        gpu().destroy_buffer(gpu().readback);
    }
    // The upload reads a whole block whatever the vector's size, so words must hold at least
    // kBodyPixelBlockWords entries.
    void write_block(int record, const std::vector<uint32_t>& words) {
        gpu().upload(gpu().work41, uint64_t(record) * kBodyPixelBlockBytes, words.data(), kBodyPixelBlockBytes);
    }
};

TEST(BodyBurnBlocks, EveryIslandTakesTheOldBodysBurnBlock) {
    DeviceBurnWorld w;
    const int slot = w.body(8, 1, test::solid_image(8, 1), 40, 50, true, w.wood);
    const int record = w.bodies_of(slot).front();
    std::vector<uint32_t> block(kBodyPixelBlockWords);
    // Each word differs, so a shifted or partly copied block would not compare equal. Word 0 is
    // 0x80000000 and word 1 is 0x80001eef; the mask keeps the product out of the top byte.
    for (uint32_t i = 0; i < block.size(); ++i) block[i] = 0x80000000u | (i * 7919u & 0xffffffu);
    w.write_block(record, block);
    w.physics.pixel_removals.add_at_once(record, 3);  // islands of 3 and 4 pixels
    w.f.frame = 5;
    update_burning_bodies(w.burning);
    const std::vector<int> kept = w.bodies_of(slot);
    ASSERT_EQ(kept.size(), 1u);
    int pieces = 0;
    // The new piece may land in any record, so the whole table is scanned. Each used record must
    // hold the old block, and exactly one of them is not the body the entity kept.
    for (int r = 0; r < *w.physics.table->count; ++r) {
        if (w.physics.table->is_free(r)) continue;
        EXPECT_EQ(w.burning.blocks.read(r), block) << "record " << r;
        pieces += r != kept.front() ? 1 : 0;
    }
    EXPECT_EQ(pieces, 1);
}

TEST(BodyBurnBlocks, TheBurnDumpCountsTheBlockOnTheDevice) {
    DeviceBurnWorld w;
    const int slot = w.body(4, 4, test::solid_image(4, 4), 40, 50, true, w.wood);
    const int record = w.bodies_of(slot).front();
    ASSERT_EQ(record, 0);
    w.f.host[size_t(slot)].ex5.z = float(w.wood + 1);
    std::vector<uint32_t> block(kBodyPixelBlockWords, 0);
    // Only this word is set, which gives the 1 burning pixel. Its 0x64 is 100, the fade in the
    // expected line, and the zero low half goes with max age 0.
    block[0] = 0x80640000u;
    w.write_block(record, block);
    w.burning.switches.automated = true;
    w.burning.switches.burn_dump = true;
    w.f.frame = 100;
    // Capture starts after the setup, and the whole text is compared, so any further line printed
    // by the update would fail.
    testing::internal::CaptureStdout();
    update_burning_bodies(w.burning);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "frame 100 body 0 slot " + std::to_string(slot) + ": 1 burning (fade 100), 0 burnt, max age 0\n");
}

}  // namespace
}  // namespace kr
