// The component schema table and the runtime defaults.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "entities/component_schema.h"
#include "entities/entity_runtime.h"

namespace kr {
namespace {

// The totals pin the table's contents, so adding or removing a row means updating them. The three
// letter counts add up to the table size (1111 + 521 + 145 = 1777), which leaves no row with
// another letter.
TEST(EntityWorldSchema, TableHasTheKnownCounts) {
    ASSERT_EQ(component_schema_size, 1777u);
    std::set<std::string> types, keys;
    size_t n = 0, b = 0, s = 0;
    for (size_t i = 0; i < component_schema_size; ++i) {
        const ComponentSchemaRow& row = component_schema[i];
        types.insert(row.type);
        // The insertion reports false for a key already in the set, so a type and field pair
        // listed twice fails here by name.
        EXPECT_TRUE(keys.insert(std::string(row.type) + "." + row.field).second) << row.type << "." << row.field;
        n += row.letter == 'n';
        b += row.letter == 'b';
        s += row.letter == 's';
        if (i > 0) {
            // Rows must be sorted by type. Equal neighbours are allowed because a type has one row
            // per field.
            EXPECT_LE(std::string(component_schema[i - 1].type), std::string(row.type));
        }
    }
    EXPECT_EQ(types.size(), 156u);
    EXPECT_EQ(n, 1111u);
    EXPECT_EQ(b, 521u);
    EXPECT_EQ(s, 145u);
}

// A default is one text: a letter for the kind, then the value. "n100" is the number 100, "b1" a
// true boolean, and "s" alone an empty string. An unknown field or type gives a null pointer.
TEST(EntityWorldSchema, LookupGivesLetterAndDefault) {
    const std::string* d = component_schema_default("AIAttackComponent", "use_probability");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(*d, "n100");
    EXPECT_EQ(*component_schema_default("DamageModelComponent", "mLastMaxHpChangeFrame"), "n-10000");
    EXPECT_EQ(*component_schema_default("ItemComponent", "is_pickable"), "b1");
    EXPECT_EQ(*component_schema_default("UIInfoComponent", "name"), "s");
    EXPECT_EQ(component_schema_default("AIAttackComponent", "no_such_field"), nullptr);
    EXPECT_EQ(component_schema_default("NoSuchComponent", "use_probability"), nullptr);
}

// A new component gets runtime defaults on top of the given fields, and some of them are derived
// from those fields.
TEST(EntityWorldSchema, RuntimeDefaultsOfNewComponents) {
    EntityRuntime rt(nullptr, nullptr);
    const int e = rt.create_entity("");
    // With hp given alone, max_hp copies it and max_hp_old follows, so both are 40.
    const auto& dm = rt.find_component(rt.create_component(e, "DamageModelComponent", {{"hp", "40"}}))->fields;
    EXPECT_EQ(dm.at("max_hp"), "40");
    EXPECT_EQ(dm.at("max_hp_old"), "40");
    EXPECT_EQ(dm.at("max_hp_cap"), "0");
    // The runtime default wins over the schema here, whose value for this field is -10000.
    EXPECT_EQ(dm.at("mLastMaxHpChangeFrame"), "0");
    int multipliers = 0;
    for (const auto& [k, v] : dm)
        if (k.starts_with("damage_multipliers.")) {
            ++multipliers;
            EXPECT_EQ(v, "1") << k;
        }
    EXPECT_EQ(multipliers, 15);

    // The derivation does not run backwards: a given max_hp of 5 sets max_hp_old but leaves hp at
    // its default of 1.
    const auto& dm2 = rt.find_component(rt.create_component(e, "DamageModelComponent", {{"max_hp", "5"}}))->fields;
    EXPECT_EQ(dm2.at("hp"), "1");
    EXPECT_EQ(dm2.at("max_hp"), "5");
    EXPECT_EQ(dm2.at("max_hp_old"), "5");

    // An empty text counts as given and is kept.
    const auto& item = rt.find_component(rt.create_component(e, "ItemComponent", {{"item_name", ""}}))->fields;
    EXPECT_EQ(item.at("item_name"), "");
    EXPECT_EQ(item.at("is_pickable"), "1");

    // Mana starts at the given mana_max, and at 100 when none is given.
    EXPECT_EQ(rt.find_component(rt.create_component(e, "AbilityComponent", {{"mana_max", "250"}}))->fields.at("mana"),
              "250");
    EXPECT_EQ(rt.find_component(rt.create_component(e, "AbilityComponent", {}))->fields.at("mana"), "100");
    EXPECT_EQ(rt.find_component(rt.create_component(e, "IngestionComponent", {}))
                  ->fields.at("ingestion_cooldown_delay_frames"),
              "1200");
    const auto& ws = rt.find_component(rt.create_component(e, "WorldStateComponent", {{"time", "3"}}))->fields;
    // This type gets no extra fields, so only the given time is stored.
    EXPECT_EQ(ws.size(), 1u);
}

}  // namespace
}  // namespace kr
