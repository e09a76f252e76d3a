#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/field_readers.h"
#include "core/image_pixels.h"
#include "core/random_unit.h"
#include "core/state_hash.h"
#include "core/window_cell.h"
#include "data/fixtures/scratch_archive.h"
#include "entities/entity_records.h"
#include "matgfx/png_encoder.h"

namespace kr {
namespace {

TEST(SharedEngine, RandomUnitUses53BitsAndStaysBelowOne) {
    EXPECT_EQ(random_unit_from_draws(0xFFFFFFFF, 0xFFFFFFFF), 1.0 - 0x1.0p-53);
    EXPECT_EQ(random_unit_from_draws(0, 0), 0.0);
    EXPECT_EQ(random_unit_from_draws(0x800, 0), 0x1.0p-53);  // bit 11 of a is the lowest bit
    EXPECT_EQ(random_unit_from_draws(0x7FF, 0), 0.0);        // the low 11 bits of a are dropped
    EXPECT_EQ(random_unit_from_draws(0, 0x80000000), 0.5);

    std::mt19937 engine(99), copy(99);
    for (int i = 0; i < 1000; ++i) {
        const uint32_t a = copy(), b = copy();
        const double v = random_unit(engine);
        EXPECT_EQ(v, random_unit_from_draws(a, b));
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 1.0);
    }
}

TEST(SharedEngine, FieldNumbers) {
    const FieldMap fields = {{"empty", ""}, {"word", "abc"}, {"num", "2.5x"}, {"neg", "-3"}};
    EXPECT_EQ(field_number_or(fields, "empty", 7.0), 7.0);
    EXPECT_EQ(field_number_or(fields, "missing", 8.0), 8.0);
    EXPECT_EQ(field_number_or(fields, "word", 9.0), 0.0);
    EXPECT_EQ(field_number_or(fields, "num", 0.0), 2.5);
    EXPECT_EQ(field_number_or(fields, "neg", 0.0), -3.0);

    ComponentRecord comp;
    comp.fields = {{"radius", "12.5"}, {"box", ""}};
    const ComponentRecord* ptr = &comp;
    EXPECT_EQ(component_float_or(ptr, "radius", 1.0f), 12.5f);
    EXPECT_EQ(component_float_or(ptr, "box", 3.0f), 3.0f);
    EXPECT_EQ(component_float_or(ptr, "none", 4.0f), 4.0f);
    const ComponentRecord* none = nullptr;
    EXPECT_EQ(component_float_or(none, "radius", 5.0f), 5.0f);
    EXPECT_EQ(window_to_cell(-10.0, 2.0, 30.0), 10.0);
}

TEST(SharedEngine, ReadImagePixelsGivesArgbWords) {
    test::ScratchArchive archive({{"data/a.png", encode_png_argb(2, 1, {0x80112233, 0xFF445566})},
                                  {"data/b.png", test::bytes_of("BM not a png")}});
    int w = -1, h = -1;
    std::vector<uint32_t> px = {9};
    EXPECT_FALSE(read_image_pixels(archive.wak(), "data/missing.png", w, h, px));
    EXPECT_FALSE(read_image_pixels(archive.wak(), "data/b.png", w, h, px));
    EXPECT_EQ(w, -1);
    EXPECT_EQ(px, std::vector<uint32_t>{9});
    ASSERT_TRUE(read_image_pixels(archive.wak(), "data/a.png", w, h, px));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(px, (std::vector<uint32_t>{0x80112233, 0xFF445566}));
}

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
    std::vector<uint8_t> zeros(464);
    s.entities = zeros.data();
    s.entity_slots = 1;
    EXPECT_NE(format_state_hash_line("x", s).find("entities b229cc9db421c143 "), std::string::npos);
}

}  // namespace
}  // namespace kr
