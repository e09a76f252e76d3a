// Material inventories: the list read from either field form, and written
// back ordered, rounded and with its main material and total.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "entities/entity_runtime.h"
#include "entities/material_inventory.h"

namespace kr {
namespace {

using Fields = std::map<std::string, std::string>;

// One world with one flask; entity is declared after world because its initializer uses it.
// component() adds a further inventory to that same flask. field() needs an existing component
// that has the field, since at() throws on a missing one.
struct Holder {
    EntityRuntime world{nullptr, nullptr};
    int entity = world.create_entity("flask");
    int component(const Fields& fields) { return world.create_component(entity, "MaterialInventoryComponent", fields); }
    const std::string& field(int component, const char* name) {
        return world.find_component(component)->fields.at(name);
    }
};

// Keeps order and duplicates, so a comparison with the result checks both.
std::vector<std::pair<std::string, double>> entries(const MaterialCounts& counts) {
    std::vector<std::pair<std::string, double>> out;
    for (const MaterialCount& c : counts) out.emplace_back(c.material, c.amount);
    return out;
}

TEST(MaterialInventory, ReadsTheMixElseTheSingleMaterial) {
    struct Case {
        const char* what;
        Fields fields;
        std::vector<std::pair<std::string, double>> want;
    };
    const std::string single = "count_per_material_type.Material.material";
    const std::string count = "count_per_material_type.Material.count";
    const std::string mix = "count_per_material_type.mix";
    // A mix is split at semicolons and only segments with a colon count: "a;water:5;;oil" leaves
    // just water. Given a colon, the name may be empty, and an amount that is no number becomes 0.
    // A 0 stays as an entry in a mix, but a single material with count 0 yields none.
    const Case cases[] = {
        {"the file's one material", {{single, "water"}, {count, "1000"}}, {{"water", 1000}}},
        {"a count of 0", {{single, "water"}, {count, "0"}}, {}},
        {"no name", {{single, ""}, {count, "5"}}, {}},
        {"nothing", {}, {}},
        {"malformed segments skipped", {{mix, "a;water:5;;oil"}}, {{"water", 5}}},
        {"duplicates, zeros, text amounts and empty names kept",
         {{mix, "water:2;water:3;sand:0;oil:x;:4;"}},
         {{"water", 2}, {"water", 3}, {"sand", 0}, {"oil", 0}, {"", 4}}},
        {"the mix wins", {{mix, "oil:1"}, {single, "water"}, {count, "1000"}}, {{"oil", 1}}},
        {"an empty mix falls back", {{mix, ""}, {single, "water"}, {count, "7.5"}}, {{"water", 7.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Holder h;
        EXPECT_EQ(entries(read_material_counts(h.world, h.component(c.fields))), c.want);
    }
    // No component has this id, which reads as an empty list.
    Holder h;
    EXPECT_TRUE(read_material_counts(h.world, 999).empty());
}

TEST(MaterialInventory, WritesOrderedRoundedAndThroughTheWorld) {
    Holder h;
    const int id = h.component({});
    std::vector<std::string> changed;
    h.world.callbacks.on_component_value_changed = [&](int, const std::string&, const std::string& field) {
        changed.push_back(field);
    };
    auto holding_water = [&] {
        return h.world.entities_with_field_value("MaterialInventoryComponent",
                                                 "count_per_material_type.Material.material", "water");
    };
    EXPECT_TRUE(holding_water().empty());  // the field-value index is kept from here on
    // Amounts are written as whole numbers with halves going up (2.5 to 3, 0.5 to 1); blood and
    // dust round to 0 and drop out. The largest goes first, and water stays ahead of the equal
    // oil, as in the list.
    MaterialCounts counts = {{"water", 1000.4}, {"blood", 0.3}, {"oil", 1000.4},
                             {"acid", 2.5},     {"salt", 0.5},  {"dust", 0.49}};
    write_material_counts(h.world, id, counts);
    EXPECT_EQ(counts.size(), 6u);
    EXPECT_EQ(h.field(id, "count_per_material_type.mix"), "water:1000;oil:1000;acid:3;salt:1");
    EXPECT_EQ(h.field(id, "count_per_material_type.Material.material"), "water");
    // Dropped amounts are left out of the total too: with blood and dust it would be 2004.59 and
    // round to 2005.
    EXPECT_EQ(h.field(id, "count_per_material_type.Material.count"), "2004");  // 2003.8 before rounding
    EXPECT_EQ(changed,
              (std::vector<std::string>{"count_per_material_type.mix", "count_per_material_type.Material.material",
                                        "count_per_material_type.Material.count"}));
    // The first lookup came before the write, so this one shows that the write reached the index.
    EXPECT_EQ(holding_water(), std::vector<int>{h.entity});

    // With nothing left after rounding, name and count are reset as well; otherwise the empty mix
    // would make a read fall back to the old water.
    write_material_counts(h.world, id, {{"blood", 0.3}});
    EXPECT_EQ(h.field(id, "count_per_material_type.mix"), "");
    EXPECT_EQ(h.field(id, "count_per_material_type.Material.material"), "");
    EXPECT_EQ(h.field(id, "count_per_material_type.Material.count"), "0");
    EXPECT_TRUE(read_material_counts(h.world, id).empty());
}

TEST(MaterialInventory, AmountsWithoutAWholeCountAreNotWritten) {
    Holder h;
    const int id = h.component({});
    const double inf = std::numeric_limits<double>::infinity();
    // NaN and both infinities are dropped, while the finite 1e300 is capped at 10^18. The total
    // has the same cap, so salt's 2 does not show in it.
    write_material_counts(h.world, id,
                          {{"water", std::nan("")}, {"oil", inf}, {"acid", -inf}, {"sand", 1e300}, {"salt", 2}});
    EXPECT_EQ(h.field(id, "count_per_material_type.mix"), "sand:1000000000000000000;salt:2");
    EXPECT_EQ(h.field(id, "count_per_material_type.Material.count"), "1000000000000000000");
}

TEST(MaterialInventory, AddingGoesToTheFirstEntryOfTheName) {
    MaterialCounts counts = {{"water", 2}, {"water", 3}};
    add_material_count(counts, "water", 5);
    // Names match by exact case, so Water gets its own entry at the end. A new name is appended
    // even with a negative amount, as oil is next.
    add_material_count(counts, "Water", 1);
    add_material_count(counts, "oil", -4);
    EXPECT_EQ(entries(counts),
              (std::vector<std::pair<std::string, double>>{{"water", 7}, {"water", 3}, {"Water", 1}, {"oil", -4}}));
    // 7 + 3 + 1 - 4: the negative entry lowers the total.
    EXPECT_DOUBLE_EQ(material_counts_total(counts), 7);
    EXPECT_DOUBLE_EQ(material_counts_total({}), 0);
}

}  // namespace
}  // namespace kr
