/*
 * Checks that the GPU buffers made for the demo table have the expected sizes, host pointers,
 * start contents and bindings, and that the kernels are compiled with the host's record layouts.
 * The tests share the table that demo_table() returns, so what one leaves behind is what the next
 * one sees. The test of the Lua log switch destroys and remakes that table, and the last test lets
 * a kernel overwrite the start of the probe buffer. The test of glow and liquid classes works on a
 * material table of its own and needs no buffer.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "data/material_gpu.h"
#include "gpu/cell_probe.h"
#include "gpu/ctrl_record.h"
#include "gpu/edits_record.h"
#include "gpu/far_map.h"
#include "gpu/gpu_switches.h"
#include "gpu/hit_liquid.h"
#include "gpu/world_cuts.h"
#include "switch_guard.h"
#include "table_fixture.h"

namespace kr {
namespace {

using test::demo_table;

// Every buffer's size as the table gives it, for M materials.
std::map<std::string, uint64_t> expected_sizes(uint64_t M) {
    // One 32-bit word for each cell of a 1024 x 576 window: 1024 * 576 * 4 = 2359296 bytes. The
    // sizes are literals rather than header constants, so a changed constant shows up as a failed
    // comparison.
    const uint64_t c4 = 2359296;
    return {
        {"cells", c4},
        {"mats", (12 * M + 8) * 4},
        {"outPix", 14745600},
        {"cellsExt", 2 * c4},
        {"intent", c4},
        {"work5", 4 * c4},
        {"matTables", (12 * M + 68736) * 4},
        {"matWang", 8 * M},
        {"cellsPrev", c4},
        {"cellsExtPrev", 2 * c4},
        {"matTexIndex", 16 * M},
        {"ovr", 2359296},
        {"entTex", 12582912},
        {"entInst", 524288},
        {"spriteLayer0", c4},
        {"ents", 1900544},
        {"ctrl", 5296},
        {"entConst", 24576},
        {"overlay", 14760000},
        {"edits", 8208},
        {"rigidShapesGpu", 4194304},
        {"rigidBodies", 229392},
        {"rigidBodiesAux", 229392},
        {"fxTables", 229376},
        {"fxTex", 4194304},
        {"fxHost", 426016},
        {"fxState", 3956752},
        {"fxXev", 8208},
        {"fxCtl", 16400},
        {"work39", 65536},
        {"bodyCells", c4},
        {"work41", 16793600},
        {"cellLayerA", c4},
        {"tileMap", 13504},
        {"sky", 1304 * 4},
        {"lights", 4112},
        {"matRender", (M + 1) * 4},
        {"work47", 2359312},
        {"work48", 2359312},
        {"work49", 16515072},
        {"work50", 1192480},
        {"partReq", 49168},
        {"cellLayerAPrev", c4},
        {"probe", 131088},
        {"spriteLayer1", c4},
        {"worldCuts", 16 + 64 * 48},
        {"spriteLayer2", 1769472},
        {"work57", 2 * c4},
        {"work58", 3686464},
        {"work59", 4 * c4},
        {"work60", 14745600},
        {"farCells", 8388608},
        {"farMap", 12320},
        {"work63", 8912896},
        {"LuaTasks", 540688},
        {"cellLayerB", c4},
        {"cellLayerBPrev", c4},
        {"hitLiquid", 335888},
        {"matRecords", 65536},
    };
}

// Walks the binding list for the bound buffers, then names the unbound ones (read-backs, staging,
// host copies) by member, since the list does not reach them.
TEST(BufferTable, EverySizeForTheDemoGame) {
    GpuContext& g = demo_table().g;
    const uint64_t M = demo_table().sizes.materials;
    // Several sizes are linear in M, so a table that failed to load would leave little of them to
    // check.
    ASSERT_GT(M, 10u);
    const auto want = expected_sizes(M);
    for (uint32_t b = 0; b < kBindingCount; ++b) {
        const BoundBuffer& bb = kBoundBuffers[b];
        const GpuBuffer& buf = g.*bb.member;
        EXPECT_NE(buf.buf, VK_NULL_HANDLE) << bb.name;
        const auto it = want.find(std::string(bb.name));
        // A binding whose name has no entry in the map is checked for a live handle but not for
        // its size. A new buffer therefore needs an entry in expected_sizes before its size is
        // covered.
        if (it != want.end()) {
            EXPECT_EQ(buf.size, it->second) << bb.name;
        }
    }
    EXPECT_EQ(g.matTables.size, (12 * M + 68736) * 4);
    // A read-back has to hold what is copied into it: this one is as large as outPix, farRead as
    // large as farCells, and cellsRead takes two words a cell (2 * 2359296 = 4718592).
    EXPECT_EQ(g.readback.size, 14745600u);
    for (const GpuBuffer& c : g.clipBuf) EXPECT_EQ(c.size, 14745600u);
    EXPECT_EQ(g.overlayStage.size, 14760000u);
    EXPECT_EQ(g.strip.size, 102400u);
    EXPECT_EQ(g.farRead.size, 8388608u);
    EXPECT_EQ(g.cellsRead.size, 4718592u);
    EXPECT_EQ(g.bodyRead.size, 2359296u);
    EXPECT_EQ(g.fprojRead.size, 3145728u);
    EXPECT_EQ(g.entRead.size, 1900544u);
    EXPECT_EQ(g.rigidHost.size, 229392u);
    EXPECT_EQ(g.rigidShapes.size, 4194304u);
    EXPECT_EQ(g.ctrlR.size, 5296u);
    EXPECT_EQ(g.stagingFrame.size, 8388608u);
    // A lower bound, unlike the exact sizes around it: a larger staging buffer also passes.
    EXPECT_GE(g.staging.size, 4718592u);
    EXPECT_EQ(g.luaRead.buf, VK_NULL_HANDLE);  // no KR_GPU_LUA_LOG
    // The count does not depend on the Lua log: the next test expects 86 in the log line too, with
    // luaRead made.
    EXPECT_EQ(table_buffers(g).size(), 86u);
}

// The listed pointers must be set whatever the switches say. The Lua read-back is compared in both
// directions, so a pointer that is set while `lua` is false fails as well.
void expect_mapped(const MappedBuffers& m, bool lua) {
    for (void* p : m.clipPtr) EXPECT_NE(p, nullptr);
    for (void* p : {m.overlayStagePtr, m.editsPtr,     m.probePtr,     m.partReqPtr, m.farMapPtr,
                    m.farReadPtr,      m.fxTablesPtr,  m.fxTexPtr,     m.fxHostPtr,  m.fxXevPtr,
                    m.bodyReadPtr,     m.cellsReadPtr, m.fprojReadPtr, m.entReadPtr, m.rigidHostPtr,
                    m.rigidShapesPtr,  m.hitLiquidPtr, m.ctrlPtr,      m.ovrPtr,     m.stripPtr})
        EXPECT_NE(p, nullptr);
    EXPECT_EQ(m.luaReadPtr != nullptr, lua);
}

// Leaves the shared table remade with its Lua read-back in place. EverySizeForTheDemoGame expects
// luaRead to have no buffer, so within one process it has to run before this test.
TEST(BufferTable, MappedPointersAndTheGpuLuaLogSwitch) {
    test::DemoTable& t = demo_table();
    expect_mapped(t.mapped, false);

    t.destroy();
    // destroy() must reset the handles as well as free the buffers; cells stands for the rest.
    EXPECT_EQ(t.g.cells.buf, VK_NULL_HANDLE);
    // Both switches are set before create(), because that call decides whether luaRead is made and
    // whether the size line is printed.
    test::SwitchGuard lua_log(gpu_switches().gpu_lua_log, true);
    test::SwitchGuard upload_log(gpu_switches().upload_log, true);
    // The capture spans create() alone, so the comparison below also fails if that call prints
    // anything besides the one line.
    testing::internal::CaptureStdout();
    t.create();
    const std::string out = testing::internal::GetCapturedStdout();
    expect_mapped(t.mapped, true);
    EXPECT_EQ(t.g.luaRead.size, 524288u);
    // The total is taken from the finished buffers, so the log line must agree with them and not
    // with a fixed number that changes with the material count.
    const uint64_t total = buffer_table_bytes(t.g);
    EXPECT_EQ(
        out, "gpu buffer table: 86 buffers, " + std::to_string(total) + " bytes (" + [&] {
            char s[32];
            std::snprintf(s, sizeof s, "%.1f", double(total) / 1048576.0);
            return std::string(s);
        }() + " MiB)\n");
    // The capture swallowed the line, so it is printed again for the test log.
    std::fputs(out.c_str(), stdout);
}

TEST(BufferTable, StartContentsOfTheHostBuffers) {
    const MappedBuffers& m = demo_table().mapped;
    const auto* ctrl = static_cast<const uint32_t*>(m.ctrlPtr);
    // The block mixes integers and floats. Comparing bit patterns lets one map hold both: 1.5f
    // becomes 0x3fc00000.
    auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
    // Control block by byte position: 12 slots, 20 player, 32/36 -1, 44 the
    // default creature projectile, 48/52 spawn, 56 4.0, 60/64 1.0, 72 the player's air 1.0, 88 1.0, 92 gravity.
    const std::map<uint32_t, uint32_t> set = {{12, 7},       {20, 1},         {32, 0xffffffffu}, {36, 0xffffffffu},
                                              {44, 3},       {48, f(256.0f)}, {52, f(760.0f)},   {56, f(4.0f)},
                                              {60, f(1.0f)}, {64, f(1.0f)},   {72, f(1.0f)},     {88, f(1.0f)}, {92, f(1.5f)}};
    // Covers the whole block: a word missing from the map must be zero, so a new start value needs
    // an entry above. Keys are byte positions, so gravity at byte 92 is word 23.
    for (uint32_t byte = 0; byte < kCtrlBytes; byte += 4) {
        const auto it = set.find(byte);
        EXPECT_EQ(ctrl[byte / 4], it == set.end() ? 0u : it->second) << "byte " << byte;
    }

    const auto* hl = static_cast<const uint8_t*>(m.hitLiquidPtr);
    // The first and last of 4096 records of 80 bytes (20 floats) behind a 16-byte header. Slot
    // 4095 starts at 16 + 4095 * 80 = 327616; a wrong stride or a fill that stops early shows up
    // there.
    for (uint32_t slot : {0u, 4095u}) {
        float w[20];
        std::memcpy(w, hl + 16 + slot * 80, sizeof w);
        for (int i = 0; i < 13; ++i) EXPECT_EQ(w[i], 0.0f);
        EXPECT_EQ(w[13], 0.09f);
        EXPECT_EQ(w[14], 1.0f);
        EXPECT_EQ(w[15], 1.0f);
        EXPECT_EQ(w[16], 0.7f);
        EXPECT_EQ(w[17], 1.1f);
        EXPECT_EQ(w[18], 0.0f);
        EXPECT_EQ(w[19], 0.0f);
    }
    const auto* ovr = static_cast<const uint32_t*>(m.ovrPtr);
    EXPECT_EQ(ovr[0], 0xffffffffu);
    // The last word, index 589823, shows that the fill with ones reaches the end of the buffer.
    EXPECT_EQ(ovr[2359296 / 4 - 1], 0xffffffffu);
    // The far map starts with a width of zero. The cell probe tests have to write an origin, a
    // width and a height before they use it.
    EXPECT_EQ(static_cast<const uint32_t*>(m.farMapPtr)[kFarMapWidth], 0u);
    EXPECT_EQ(static_cast<const uint32_t*>(m.editsPtr)[0], 0u);
}

// Compares the addresses of the context's members, so it shows which buffer a binding names,
// whatever that buffer holds.
TEST(BufferTable, RenderBinding23IsTheRenderCopy) {
    GpuContext& g = demo_table().g;
    const BindingTable sim = simulation_bindings(g);
    const BindingTable render = render_bindings(g);
    EXPECT_EQ(sim[23], &g.ctrl);
    EXPECT_EQ(render[23], &g.ctrlR);
    for (uint32_t b = 0; b < kBindingCount; ++b)
        if (b != 23) {
            // Binding 23 is the one place where the two tables may differ; any other difference
            // would make the simulation and the render kernels see different buffers under the
            // same number.
            EXPECT_EQ(sim[b], render[b]) << b;
        }
    EXPECT_EQ(sim[55], &g.worldCuts);
    EXPECT_EQ(sim[53], &g.probe);
    EXPECT_EQ(sim[6], &g.areaPool0);
    EXPECT_EQ(sim[12], &g.areaPool3);
    EXPECT_EQ(sim[15], &g.areaPool2);
    EXPECT_EQ(sim[17], &g.areaPool5);
}

// A word packs the glow into its low 16 bits and a liquid class, derived from the material's name,
// into the high 16.
TEST(BufferTable, MatRenderGlowAndLiquidClasses) {
    MaterialTable t;
    t.load(R"(<Materials>
        <CellData name="blood_x" gfx_glow="1500" /><CellData name="x_blood" gfx_glow="12.9" />
        <CellData name="oil" /><CellData name="oily" gfx_glow="-4" /><CellData name="water_static" />
        <CellData name="blood" /><CellData name="cloud_radioactive" /><CellData name="slime_green" />
        <CellData name="alcohol_gas" /></Materials>)");
    const std::vector<uint32_t> w = build_mat_render_words(t);
    // One word more than there are materials; the extra word at the end is zero.
    ASSERT_EQ(w.size(), t.size() + 1);
    // "blood_x" gets class 4 from how its name begins, and its glow of 1500 is held to 1000.
    EXPECT_EQ(w[0], (4u << 16) | 1000u);
    // "x_blood" has blood at the end of its name and gets no class; its glow of 12.9 loses the
    // fraction and becomes 12.
    EXPECT_EQ(w[1], 12u);
    EXPECT_EQ(w[2], 2u << 16);
    // "oily" does not count as oil, although it begins with that word, and its glow of -4 is
    // raised to 0. A negative value let through would spill into the class bits.
    EXPECT_EQ(w[3], 0u);
    EXPECT_EQ(w[4], 1u << 16);
    EXPECT_EQ(w[5], 4u << 16);
    EXPECT_EQ(w[6], 32u << 16);
    EXPECT_EQ(w[7], 16u << 16);
    EXPECT_EQ(w[8], 8u << 16);
    EXPECT_EQ(w.back(), 0u);

    const std::vector<float> wang = build_mat_wang(t);
    ASSERT_EQ(wang.size(), 2 * t.size());
    // Two floats a material; one that sets nothing but a name and a glow gets 1.0 and 0.5.
    EXPECT_EQ(wang[0], 1.0f);
    EXPECT_EQ(wang[1], 0.5f);
}

// The kernels read the material records from a uniform buffer of 1,365
// records: a larger table stops the start-up before any buffer is made.
TEST(BufferTable, MoreMaterialsThanTheUniformRecordsHoldDoNotStart) {
    // A material record takes 12 words, or 48 bytes: 1365 of them fill 65520 of the 65536 bytes,
    // and one more would need 65568.
    BufferTableSizes sizes;
    sizes.materials = kMaterialUniformRecords + 1;
    try {
        // Runs on the live context of the shared table, so a check that came after the first
        // buffer was made would damage the table for later tests.
        create_gpu_buffers(demo_table().g, sizes, {});
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "the material table holds 1366 materials; the kernels' material records hold at most 1365");
    }
    // The table's own buffer is still there at its full size, so the refused call has not touched
    // it.
    EXPECT_EQ(demo_table().g.matRecords.size, kMaterialUniformBytes);
}

// The constants the kernels compile against equal the host's.
TEST(BufferTable, KernelRecordLayoutsMatchTheHost) {
    test::DemoTable& t = demo_table();
    Kernel k = t.g.load_pipeline(test::test_kernel("record_layouts"), "record_layouts");
    // The sets must point at the table's buffers before the run, since the kernel reports its
    // constants through one of them.
    t.g.write_kernel_sets(k, simulation_bindings(t.g), render_bindings(t.g));
    test::run_once(t.g, k);
    // The order is a contract with the record_layouts kernel, which stores its constants by
    // position: a new entry needs its counterpart at the same index there. Byte sizes and offsets
    // are divided by 4 because the kernels count in 32-bit words.
    const uint32_t want[] = {
        kCtrlWords,
        kCtrlEntitySlots,
        kCtrlTick,
        kCtrlPlayerPresent,
        kCtrlAimX,
        kCtrlCreatureProjectile,
        kCtrlPlayerX,
        kCtrlPlayerY,
        kCtrlCamOffsetX,
        kCtrlRenderAlpha,
        kCtrlGravityScale,
        uint32_t(kEditsHeaderBytes / 4),
        uint32_t(sizeof(EditRecord) / 4),
        kEditsMaxRecords,
        uint32_t(offsetof(EditRecord, mode) / 4),
        uint32_t(offsetof(EditRecord, material) / 4),
        uint32_t(offsetof(EditRecord, mode_b) / 4),
        kFarMapSide,
        kFarSlots,
        kFarMapInFlight,
        kFarMapNewCount,
        kFarMapNewRecords,
        kFarMapWords,
        uint32_t(kFarBlockBytes / 4),
        uint32_t(kHitLiquidHeaderBytes / 4),
        uint32_t(sizeof(BleedProfile) / 4),
        uint32_t(kHitLiquidProjectilesOffset / 4),
        uint32_t(kProbeHeaderBytes / 4),
        uint32_t(sizeof(CellProbe) / 4),
        kProbeMax,
        uint32_t(kProbeAnswered),
        uint32_t(kProbeLive),
        uint32_t(kShiftModeProbe),
        uint32_t(kCutsHeaderBytes / 4),
        uint32_t(sizeof(CutRecord) / 4),
        uint32_t(offsetof(CutRecord, seed) / 4),
        uint32_t(offsetof(CutRecord, y_high) / 4),
        uint32_t(kMaterialRecordWords),
        uint32_t(kMaterialUniformRecords),
    };
    // The kernel's answers arrive in the probe buffer, which is host-mapped, so no copy is needed.
    // They replace whatever probe header and records stood there.
    const auto* got = static_cast<const uint32_t*>(t.mapped.probePtr);
    for (std::size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(got[i], want[i]) << "constant " << i;
    t.g.destroy_kernel(k);
}

}  // namespace
}  // namespace kr
