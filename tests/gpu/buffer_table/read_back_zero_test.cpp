#include <gtest/gtest.h>

#include <cstring>

#include "gpu/entity_table.h"
#include "gpu/projectile_table.h"
#include "table_fixture.h"

namespace kr {
namespace {

bool all_zero(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

// The buffers the state line hashes are zero from creation, and so is the
// projectile table they copy back each frame, on any driver.
TEST(StateLineBasis, ReadBackBuffersAreCreatedZeroed) {
    test::DemoTable t;
    t.create();
    EXPECT_TRUE(all_zero(t.mapped.cellsReadPtr, t.g.cellsRead.size));
    EXPECT_TRUE(all_zero(t.mapped.bodyReadPtr, t.g.bodyRead.size));
    EXPECT_TRUE(all_zero(t.mapped.entReadPtr, kEntTableBytes));
    EXPECT_TRUE(all_zero(t.mapped.fprojReadPtr, t.g.fprojRead.size));

    std::memset(t.mapped.fprojReadPtr, 0xA5, kProjectileTableBytes);
    t.g.one_shot([&](VkCommandBuffer cb) {
        const VkBufferCopy region{kProjectileTableOffset, 0, kProjectileTableBytes};
        vkCmdCopyBuffer(cb, t.g.fxState.buf, t.g.fprojRead.buf, 1, &region);
    });
    EXPECT_TRUE(all_zero(t.mapped.fprojReadPtr, kProjectileTableBytes)) << "an untouched projectile table reads zero";
    t.destroy();
}

}  // namespace
}  // namespace kr
