// The tick's field writes read as the text "%f", "%lld" and "1"/"0" give.
#include "behaviours/field_writes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

namespace kr {
namespace {

// Each value goes through put_field_float and must match snprintf's text exactly, so -0.0 must
// keep its sign and 1e-7 must read 0.000000.
TEST(FieldWrites, FloatsAreThePrintfFixedFormToTheLetter) {
    for (const double v : {0.0, -0.0, -0.5, 1e-7, 2.5e-6, 123456.7890625, 300.0000005, 1e30, -1e60, 1e300,
                           std::numeric_limits<double>::max()}) {
        // The largest double prints 309 digits, a point and six decimals, so 400 bytes hold it
        // with its terminator.
        char expected[400];
        std::snprintf(expected, sizeof expected, "%f", v);
        FieldMap f;
        put_field_float(f, "x", v);
        EXPECT_EQ(f["x"], expected) << v;
    }
    FieldMap f{{"n", "old"}};
    put_field_int(f, "n", -12);
    put_field_flag(f, "on", true);
    put_field_flag(f, "off", false);
    EXPECT_EQ(f, (FieldMap{{"n", "-12"}, {"on", "1"}, {"off", "0"}}));
}

}  // namespace
}  // namespace kr
