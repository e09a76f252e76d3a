/*
 * Checks how move_cell_edits empties a list of edit records into a byte buffer that begins with a
 * record count. The first two tests hand it a zeroed EditsBuffer twice and read the count or
 * records back as raw bytes, so they also pin the buffer's layout. The third compares the printed
 * log.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/stages/cell_edits.h"

namespace kr {
namespace {

struct EditsBuffer {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kEditsBytes, 0);
    uint32_t count() const {
        uint32_t c = 0;
        std::memcpy(&c, bytes.data(), 4);
        return c;
    }
    EditRecord record(uint32_t i) const {
        EditRecord r;
        // Records lie 32 bytes apart after the header, so record 2 starts 64 bytes past it.
        std::memcpy(&r, bytes.data() + kEditsHeaderBytes + 32 * i, sizeof r);
        return r;
    }
};

EditRecord edit_at(float x) {
    EditRecord r;
    r.x = x;
    r.mode = 13;
    return r;
}

TEST(CellEdits, RecordsGoAfterThoseAlreadyInTheBuffer) {
    EditsBuffer buf;
    std::vector<EditRecord> list{edit_at(1), edit_at(2)};
    EXPECT_EQ(move_cell_edits(list, buf.bytes.data(), 5, false), 2u);
    EXPECT_TRUE(list.empty());
    list = {edit_at(3)};
    EXPECT_EQ(move_cell_edits(list, buf.bytes.data(), 5, false), 3u);
    EXPECT_EQ(buf.count(), 3u);
    EXPECT_EQ(buf.record(0).x, 1);
    EXPECT_EQ(buf.record(2).x, 3);
    EXPECT_EQ(buf.record(2).mode, 13);
}

TEST(CellEdits, TheBufferHoldsAtMost256AndTheRestOfTheFrameIsDropped) {
    EditsBuffer buf;
    std::vector<EditRecord> list(250, edit_at(7));
    move_cell_edits(list, buf.bytes.data(), 0, false);
    list.assign(10, edit_at(8));
    EXPECT_EQ(move_cell_edits(list, buf.bytes.data(), 0, false), 256u);
    EXPECT_TRUE(list.empty());
    // 250 records leave six places free: indexes 250 to 255 take six of the ten, and four are
    // dropped.
    EXPECT_EQ(buf.record(255).x, 8);
}

TEST(CellEdits, TheLogPrintsEveryRecordOfTheBuffer) {
    EditsBuffer buf;
    EditRecord r = edit_at(12);
    r.y = 34;
    r.radius = 2.5f;
    r.material = 3;
    std::vector<EditRecord> list{r};
    testing::internal::CaptureStdout();
    move_cell_edits(list, buf.bytes.data(), 9, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "frame 9 edit 0: 12 34 2.5 0.0 | 13.0 3.0 0.0 0.0\n");
}

}  // namespace
}  // namespace kr
