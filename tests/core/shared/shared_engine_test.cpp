/*
 * Pins two shared engine helpers to fixed results: one window-to-cell conversion and the exact
 * text of the state hash line, first with no cell, entity or projectile data set and then with
 * entity bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/diagnostics/state_hash.h"
#include "gpu/window_cell.h"

namespace kr {
namespace {

TEST(SharedEngine, WindowToCell) { EXPECT_EQ(window_to_cell(-10.0, 2.0, 30.0), 10.0); }

TEST(SharedEngine, StateHashLine) {
    StateHashSources s;
    s.tick = 3;
    s.view_x = 10;
    s.view_y = -20;
    s.time_of_day = 0.25;
    EXPECT_EQ(format_state_hash_line("hash", s),
              "hash: frame 3 view 10 -20 tod 0.250000 cells 14650fb0739d0383 entities 14650fb0739d0383 "
              "projectiles 14650fb0739d0383\n");
    // Two entity slots of 464 bytes holding the bytes 0, 1, 2, ... (mod 256): count x 464 bytes are hashed.
    std::vector<uint8_t> entities(2 * 464);
    for (size_t i = 0; i < entities.size(); ++i) entities[i] = uint8_t(i);
    s.entities = entities.data();
    s.entity_slots = 2;
    EXPECT_NE(format_state_hash_line("x", s).find("entities 9b9647014f900503 "), std::string::npos);
    // A single slot of 464 zero bytes must still hash to something other than 14650fb0739d0383,
    // the value printed above when no slots are set.
    std::vector<uint8_t> zeros(464);
    s.entities = zeros.data();
    s.entity_slots = 1;
    EXPECT_NE(format_state_hash_line("x", s).find("entities b229cc9db421c143 "), std::string::npos);
}

}  // namespace
}  // namespace kr
