// Numbers as component text, and typed script reads and writes of fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "entities/entity_runtime.h"
#include "entities/value_text.h"
#include "entity_test_support.h"

namespace kr {
namespace {

// Copying the bytes builds a double from an exact bit pattern, which the NaN rows need because
// arithmetic does not give control over those bits.
double from_bits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Each value is written as text and read back, so the two conversions are checked against each
// other as well as against the table.
TEST(EntityWorldValues, NumbersAsTextAndBack) {
    // Volatile keeps the compiler from working out the division beforehand, so the NaN is the one
    // the processor produces at run time.
    volatile double zero = 0.0;
    const double arithmetic_nan = zero / zero;  // sign bit set, quiet bit only
    // Fifteen digits are still written out whole, while 1e15 switches to an exponent. Minus zero
    // loses its sign. The text of a NaN tells its sign and whether its quiet bit is set: with the
    // bit clear it ends in "(snan)".
    const struct {
        double value;
        const char* text;
    } table[] = {
        {3.0, "3"},
        {-2.0, "-2"},
        {-0.0, "0"},
        {0.5, "0.5"},
        {1e15, "1e+15"},
        {999999999999999.0, "999999999999999"},
        {0.0000123456789, "1.23456789e-05"},
        {0.1, "0.1"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {arithmetic_nan, "-nan(ind)"},
        {from_bits(0x7ff8000000000000ull), "nan"},
        {from_bits(0x7ff0000000000001ull), "nan(snan)"},
        {from_bits(0xfff0000000000001ull), "-nan(snan)"},
    };
    // Nine digits carry a float exactly; a float widened to double shows them.
    EXPECT_EQ(number_to_text(double(0.1f)), "0.100000001");
    double widened = 0;
    ASSERT_TRUE(text_to_number("0.100000001", widened));
    EXPECT_EQ(float(widened), 0.1f);
    for (const auto& row : table) {
        const std::string text = number_to_text(row.value);
        EXPECT_EQ(text, row.text);
        // Starts from a value that is not in the table, so a read that reports success without
        // storing anything is noticed.
        double back = 12345;
        ASSERT_TRUE(text_to_number(text, back)) << text;
        // A NaN is unequal even to itself, so only its kind and sign can be compared.
        if (std::isnan(row.value)) {
            EXPECT_TRUE(std::isnan(back)) << text;
            EXPECT_EQ(std::signbit(back), std::signbit(row.value)) << text;
        } else {
            EXPECT_EQ(back, row.value == 0 ? 0.0 : row.value) << text;
        }
    }
}

// The whole text has to be a number: "12abc" and "1,5" are refused rather than read as 12 and 1. A
// leading space is accepted.
TEST(EntityWorldValues, ReadingTextAsNumber) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } table[] = {
        {"12", true, 12}, {"-3.5", true, -3.5}, {"1e3", true, 1000},
        {" 7", true, 7},  {"12abc", false, 0},  {"1,5", false, 0},
    };
    for (const auto& row : table) {
        double out = -1;
        EXPECT_EQ(text_to_number(row.text, out), row.ok) << row.text;
        if (row.ok) {
            EXPECT_EQ(out, row.value) << row.text;
        }
    }
    // A failed read must leave the caller's variable alone, so a default set beforehand survives.
    double untouched = 42;
    EXPECT_FALSE(text_to_number("", untouched));
    EXPECT_EQ(untouched, 42);
}

// The runtime is declared before the entity because members are initialized in that order. These
// tests need neither an archive nor a Lua host, so both pointers are null.
struct EntityWorldFields : ::testing::Test {
    EntityRuntime rt{nullptr, nullptr};
    int entity = rt.create_entity("");
};

// A typed read decides from the field's name and its text together, and turns to the schema when
// the field is not stored.
TEST_F(EntityWorldFields, TypedReadsFollowTheNameRule) {
    const int item = rt.create_component(entity, "ItemComponent", {{"is_pickable", "false"}});
    const int proj = rt.create_component(entity, "ProjectileComponent",
                                         {{"damage", "true"}, {"enabled_in_hand", "1"}, {"is_x", "2"}, {"speed", "1"}});
    // Type 0 is nil, 1 a boolean, 2 a number and 3 a string. The text "1" is true in
    // enabled_in_hand but the number 1 in speed, and "true" in damage stays a string. A
    // boolean-like name is not enough either: is_x holding "2" reads as a number.
    const struct {
        int component;
        const char* field;
        int type;
        double number;
        bool boolean;
        const char* text;
    } table[] = {
        {item, "is_pickable", 1, 0, false, ""},
        {proj, "damage", 3, 0, false, "true"},
        {proj, "enabled_in_hand", 1, 0, true, ""},
        {proj, "is_x", 2, 2, false, ""},             // boolean-named but not a boolean text
        {proj, "speed", 2, 1, false, ""},            // "1" in a field that is not boolean-named
        {item, "auto_pickup", 1, 0, false, ""},      // runtime default "0", present
        {item, "uses_remaining", 2, -1, false, ""},  // absent: schema default
        {item, "is_stackable", 1, 0, false, ""},     // absent: schema letter b
        {item, "ui_sprite", 3, 0, false, ""},        // absent: schema letter s
        {item, "not_a_field", 0, 0, false, ""},      // neither present nor known
    };
    for (const auto& row : table) {
        const LVal v = rt.get_component_value(row.component, row.field, true);
        ASSERT_EQ(v.type, row.type) << row.field;
        // Only the member that belongs to the type is compared; the other columns of a row are
        // fillers.
        if (v.type == 1) {
            EXPECT_EQ(v.bool_value, row.boolean) << row.field;
        }
        if (v.type == 2) {
            EXPECT_EQ(v.num_value, row.number) << row.field;
        }
        if (v.type == 3) {
            EXPECT_EQ(v.str_value, row.text) << row.field;
        }
    }
    // Reading a schema default does not store it in the component.
    EXPECT_FALSE(rt.find_component(item)->fields.count("uses_remaining"));
    // The untyped read gives the default as text, without the schema's leading letter.
    EXPECT_EQ(rt.get_component_value(item, "uses_remaining", false).str_value, "-1");
    // For an unknown field the untyped read gives an empty string where the typed one gives nil;
    // an unknown component gives nil even untyped.
    const LVal unknown = rt.get_component_value(item, "not_a_field", false);
    EXPECT_EQ(unknown.type, 3);
    EXPECT_EQ(unknown.str_value, "");
    EXPECT_EQ(rt.get_component_value(99999, "x", false).type, 0);
}

// Follows what a write updates besides the text: the component's version, the entity's stamp and
// the change callback.
TEST_F(EntityWorldFields, WritesStoreTextAndKeepStampsAndHostInStep) {
    const int vs = rt.create_component(entity, "VariableStorageComponent", {});
    int calls = 0;
    rt.callbacks.on_component_value_changed = [&](int e, const std::string& t, const std::string& f) {
        EXPECT_EQ(e, entity);
        EXPECT_EQ(t, "VariableStorageComponent");
        ++calls;
    };
    LVal yes;
    yes.type = 1;
    yes.bool_value = true;
    rt.set_component_value(vs, "value_bool", yes);
    rt.set_component_value(vs, "value_float", test::number_value(0.25));
    EXPECT_EQ(rt.find_component(vs)->fields.at("value_bool"), "1");
    EXPECT_EQ(rt.find_component(vs)->fields.at("value_float"), "0.25");
    // The version counts writes from zero, and creating the component does not add to it.
    EXPECT_EQ(rt.find_component(vs)->version, 2u);

    // The stamp is taken after the earlier writes. Writing value_int must leave it as it is, while
    // writing the name must raise it.
    const uint64_t stamp = rt.find_entity(entity)->component_stamp;
    rt.set_component_value(vs, "value_int", test::number_value(3));
    EXPECT_EQ(rt.find_entity(entity)->component_stamp, stamp);
    rt.set_component_value(vs, "name", test::text_value("k"));
    EXPECT_GT(rt.find_entity(entity)->component_stamp, stamp);

    // An empty value and an unknown component are both ignored, so value_int keeps its 3.
    rt.set_component_value(vs, "value_int", LVal{});
    rt.set_component_value(4242, "value_int", test::number_value(1));
    EXPECT_EQ(rt.find_component(vs)->fields.at("value_int"), "3");
    // The four writes that took effect are value_bool, value_float, value_int and name; the two
    // ignored ones must not reach the callback.
    EXPECT_EQ(calls, 4);
}

}  // namespace
}  // namespace kr
