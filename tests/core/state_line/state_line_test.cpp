#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/diagnostics/state_hash.h"
#include "core/loop/view_state.h"
#include "core/stages/frame_reads.h"
#include "gpu/read_backs.h"

namespace kr {
namespace {

std::string hex(uint64_t h) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", (unsigned long long)h);
    return text;
}

// Before the first simulation copy the read-back buffers hold nothing this run
// wrote: the line hashes the empty basis for cells and projectiles, whatever
// the mapped bytes are; after it, the bytes themselves.
TEST(StateLineBasis, ReadBacksCountOnlyOnceCopied) {
    std::vector<uint8_t> projectiles(kProjectileTableBytes, 0xA5);
    std::vector<uint32_t> cells(kStateHashCellBytes / 4, 0x5A5A5A5Au);
    ReadBacks reads;
    reads.cells = cells.data();
    reads.projectiles = projectiles.data();
    const ViewState view;
    const std::string basis = hex(kStateHashBasis);

    const std::string before = format_state_hash_line("end of run", state_hash_sources(3, view, reads));
    EXPECT_EQ(before, "end of run: frame 3 view 0 0 tod 0.000000 cells " + basis + " entities " + basis +
                          " projectiles " + basis + "\n");

    reads.cells_read = true;
    std::fill(projectiles.begin(), projectiles.end(), 0);
    const std::string after = format_state_hash_line("end of run", state_hash_sources(3, view, reads));
    EXPECT_NE(after.find("projectiles " + hex(state_hash(projectiles.data(), projectiles.size()))), std::string::npos)
        << after;
    EXPECT_EQ(after.find("projectiles " + basis), std::string::npos) << "a copied empty table is hashed, not skipped";
}

}  // namespace
}  // namespace kr
