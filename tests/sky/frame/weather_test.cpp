/*
 * Steps the weather through small worlds and checks the clock, fog, rain, settings and midsummer
 * rule it yields. Tests set up a WeatherWorld through its switches, configuration text or
 * world-state fields, then call step(), which hands all of these to advance_weather. Results come
 * back three ways: the returned day fraction, the WeatherState kept between steps, and the strings
 * written into the entity's fields. Set a starting value before the step that should see it, since
 * fog and rain continue from what the last step stored.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "entities/entity_runtime.h"
#include "sky/weather.h"

namespace kr {
namespace {

// The entity world's own world-state entity, its fields, and one tick per step.
struct WeatherWorld {
    EntityRuntime world{nullptr, nullptr};
    std::mt19937 rng{99};
    WeatherSwitches switches;
    std::string config;  // the configuration file's text; empty: no file
    WeatherState s;

    // Returns a reference into the live component, so an assignment here is what the next step
    // reads. It takes the first WorldStateComponent and needs one to exist.
    std::map<std::string, std::string>& fields() {
        return world
            .find_component(world.get_components(world.world_state_entity(), "WorldStateComponent", "", true).front())
            ->fields;
    }
    // Looking up a name that is not there inserts an empty string, which atof turns into 0, so a
    // misspelt name reads as 0 instead of failing.
    double field(const std::string& name) { return std::atof(fields()[name].c_str()); }
    double step(bool tick_due = true, std::optional<CalendarDate> date = std::nullopt) {
        WeatherInputs in;
        in.tick_due = tick_due;
        in.switches = &switches;
        in.world = &world;
        in.rng = &rng;
        in.read_config = [this] { return config; };
        in.date = date;
        return advance_weather(s, in);
    }
};

constexpr CalendarDate kMidsummer2025{2025, 6, 20};

TEST(Weather, TheDayAdvancesPerTickUnlessTheSwitchHoldsIt) {
    WeatherWorld w;
    // One tick adds 0.0015 / 60 = 0.000025 days, so 31 give 0.000775; the step after them has no
    // tick due and must add nothing.
    for (int i = 0; i < 31; ++i) w.step();
    w.step(false);
    EXPECT_NEAR(w.s.time_of_day, 31 * 0.0015 / 60, 1e-12);

    WeatherWorld fast;
    fast.switches.speed = 4;
    fast.step();
    EXPECT_NEAR(fast.s.time_of_day, 4 * 0.0015 / 60, 1e-12);

    WeatherWorld held;
    // The state keeps the held 1.75 whole, while the returned value is its fraction, 0.75.
    held.switches.fixed_time = 1.75;
    for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(held.step(true, kMidsummer2025), 0.75);  // midsummer is off too
    EXPECT_DOUBLE_EQ(held.s.time_of_day, 1.75);
}

TEST(Weather, FogEasesTowardItsTargetAndStopsClose) {
    WeatherWorld w;
    w.fields()["fog"] = "0";
    w.fields()["fog_target"] = "1";
    // The counts fit a move of 1/300 of the remaining distance per tick: about 0.499 after 207
    // ticks and 0.5007 after 208.
    for (int i = 0; i < 207; ++i) w.step();
    EXPECT_LT(w.field("fog"), 0.5);
    w.step();
    EXPECT_GE(w.field("fog"), 0.5);
    EXPECT_FLOAT_EQ(w.s.fog_amount, float(w.field("fog")));
    // At that pace the gap falls to 0.005 after roughly 1,600 ticks, so 3,000 more are ample; the
    // extra step then shows that the stored text no longer changes.
    for (int i = 0; i < 3000; ++i) w.step();
    const std::string settled = w.fields()["fog"];
    w.step();
    EXPECT_EQ(w.fields()["fog"], settled);
    EXPECT_LE(1 - w.field("fog"), 0.005);
    EXPECT_GT(1 - w.field("fog"), 0.004);

    // A paused frame leaves the weather alone; the larger target wins; KR_FOG sets the target.
    WeatherWorld rain;
    // From 0, one tick toward 0.8 gives 0.8 / 300 = 0.002667; the smaller target would give
    // 0.000667.
    rain.fields()["rain_target"] = "0.2";
    rain.fields()["rain_target_extra"] = "0.8";
    rain.switches.fog = "0.6";
    rain.step();
    EXPECT_EQ(rain.fields()["rain"], "0.002667");
    EXPECT_EQ(rain.fields()["fog_target"], "0.6");
    WeatherInputs paused;
    // A tick is due as well, so it is the pause alone that must keep the rain where it was.
    paused.tick_due = true;
    paused.paused = true;
    paused.world = &rain.world;
    advance_weather(rain.s, paused);
    EXPECT_EQ(rain.fields()["rain"], "0.002667");
}

TEST(Weather, SettingsComeFromTheConfigurationOrTheirDefaults) {
    const WeatherSettings defaults;
    EXPECT_EQ(weather_settings_from_text("").values, defaults.values);
    const WeatherSettings read = weather_settings_from_text(
        "<Weather storm_alpha_1=\"0.25\" storm_alpha_1=\"0.9\" parallax_offset_y = \"7\"\n"
        "  sunset_alpha=\"x\" cloud_coeff=\"0.5\" mountains_01_offset_y=\"-3\"/>");
    // Slot 3 is storm_alpha_1, slot 5 mountains_01_offset_y and slot 13 cloud_coeff. Comparing
    // whole arrays also catches a value that lands in the wrong slot.
    WeatherSettings expected;
    expected.values[3] = 0.25;  // the first occurrence
    expected.values[5] = -3;
    expected.values[13] = 0.5;  // parallax without `="` and a sunset alpha without a number keep theirs
    EXPECT_EQ(read.values, expected.values);

    // No configuration file: the floats come from the defaults alone.
    WeatherWorld w;
    w.fields().erase("gradient_sky_alpha_target");
    w.fields().erase("sky_sunset_alpha_target");
    w.step();
    EXPECT_EQ(w.s.floats[3], 0);
    EXPECT_EQ(w.s.floats[5], 130);
    EXPECT_EQ(w.s.floats[6], 0);
    EXPECT_EQ(w.s.floats[7], 0);
    EXPECT_EQ(w.s.floats[8], 1);
    EXPECT_EQ(w.s.floats[9], 50);
    EXPECT_GE(w.s.cloud_speed, 1);
    EXPECT_LT(w.s.cloud_speed, 1.5);
}

TEST(Weather, StormAlphaBelowOneStepOf255IsZero) {
    // One step is 1 / 255, about 0.00392: 0.003 lies below it and becomes 0, 0.004 lies above it
    // and passes unchanged.
    const std::map<std::string, float> cases = {{"0.003", 0.0f}, {"0.004", 0.004f}, {"0.5", 0.5f}};
    for (const auto& [alpha, shown] : cases) {
        WeatherWorld w;
        w.config = "storm_alpha_1=\"" + alpha + "\"";
        // Rain already sits at its target, so easing leaves it at 1 and the alpha shows at full
        // strength.
        w.fields()["rain"] = "1";
        w.fields()["rain_target"] = "1";
        w.step();
        EXPECT_EQ(w.s.floats[6], shown) << alpha;
        EXPECT_EQ(w.s.floats[5], 40) << alpha;
    }
}

TEST(Weather, MidsummerPressesOnlyTheShownFraction) {
    WeatherWorld w;
    // The fraction 0.75 is shown as 0.9 and 0.25 as 0.1, each moved 0.15 away from noon. No tick
    // is due, so the stored time must stay exactly as set.
    w.s.time_of_day = 3.75;
    EXPECT_NEAR(w.step(false, kMidsummer2025), 0.9, 1e-12);
    EXPECT_DOUBLE_EQ(w.s.time_of_day, 3.75);
    w.s.time_of_day = 0.25;
    EXPECT_NEAR(w.step(false, kMidsummer2025), 0.1, 1e-12);
    EXPECT_DOUBLE_EQ(w.step(false, CalendarDate{2025, 6, 21}), 0.25);

    // Keys are year and day in June; pairing them lets 2026 appear with both a matching and a
    // failing day.
    const std::map<std::pair<int, int>, bool> days = {{{2021, 25}, true}, {{2019, 25}, true}, {{2039, 24}, true},
                                                      {{2050, 24}, true}, {{2026, 19}, true}, {{2026, 20}, false}};
    for (const auto& [year_day, midsummer] : days)
        EXPECT_EQ(is_midsummer({year_day.first, 6, year_day.second}), midsummer) << year_day.first;
    EXPECT_FALSE(is_midsummer({2025, 7, 20}));
}

}  // namespace
}  // namespace kr
