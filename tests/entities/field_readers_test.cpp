/*
 * Checks how the readers turn the text of component fields into numbers, and when they give the
 * caller's fallback instead. The plain readers and the multiplier reader differ on one point, a
 * field that is present but empty.
 */
#include <gtest/gtest.h>

#include "entities/entity_records.h"
#include "entities/field_readers.h"

namespace kr {
namespace {

TEST(FieldReaders, FieldNumbers) {
    const FieldMap fields = {{"empty", ""}, {"word", "abc"}, {"num", "2.5x"}, {"neg", "-3"}};
    EXPECT_EQ(field_number_or(fields, "empty", 7.0), 7.0);
    EXPECT_EQ(field_number_or(fields, "missing", 8.0), 8.0);
    // The fallback covers missing and empty fields only. Text that does not start with a number
    // reads as 0, and "2.5x" gives its leading 2.5.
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
}

TEST(FieldReaders, MultiplierFieldsReadEmptyTextAsZero) {
    const FieldMap fields = {{"empty", ""}, {"num", "2.5x"}};
    EXPECT_EQ(multiplier_field_or(fields, "missing", 1.0f), 1.0f);
    // Here empty text counts as a value of 0, where field_number_or would have returned the
    // fallback. Only a missing field gives 1.
    EXPECT_EQ(multiplier_field_or(fields, "empty", 1.0f), 0.0f);
    EXPECT_EQ(multiplier_field_or(fields, "num", 1.0f), 2.5f);
}

}  // namespace
}  // namespace kr
