/*
 * Advances the time of day and, on ticks that run, the weather held as text fields in the
 * world-state component. advance_weather moves the clock, then update_weather eases fog and rain
 * in those fields and derives the sky's floats from them and the settings. The settings are read
 * on the first such tick and kept in WeatherState. A paused render, or one without a tick due,
 * changes no weather and moves no clock unless the time is fixed.
 */
#include "sky/weather.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "entities/entity_runtime.h"
#include "entities/field_readers.h"
#include "lua/random_unit.h"

namespace kr {

namespace {

using Fields = std::map<std::string, std::string>;

// The order must match the Setting enum and the defaults in WeatherSettings, since all three are
// joined by index alone.
constexpr std::array<const char*, kWeatherSettings> kSettingNames{"storm_clouds_pos_y_0",   "storm_clouds_pos_y_1",
                                                                  "storm_alpha_0",          "storm_alpha_1",
                                                                  "parallax_offset_y",      "mountains_01_offset_y",
                                                                  "mountains_02_offset_y",  "clouds_01_offset_y_min",
                                                                  "clouds_01_offset_y_max", "clouds_02_offset_y_min",
                                                                  "clouds_02_offset_y_max", "gradient_sky_alpha",
                                                                  "sunset_alpha",           "cloud_coeff"};

// Midsummer days of June, 2021 to 2039.
constexpr std::array<int, 19> kMidsummerDays{25, 24, 23, 21, 20, 19, 25, 23, 22, 21,
                                             20, 25, 24, 23, 22, 20, 19, 25, 24};

// 0.000025 of a day per tick, so a full day takes 40000 ticks at speed 1.
constexpr double kDayPerTick = 0.0015 / 60.0;
// Each tick covers 1/300 of the remaining distance.
constexpr double kEasePerTick = (1.0 / 60.0) * 0.2;
constexpr double kEaseStop = 0.005;

enum Setting {
    kStormPos0 = 0,
    kStormPos1 = 1,
    kStormAlpha0 = 2,
    kStormAlpha1 = 3,
    kParallax = 4,
    kMountains1 = 5,
    kMountains2 = 6,
    kClouds1Min = 7,
    kClouds1Max = 8,
    kClouds2Min = 9,
    kClouds2Max = 10,
    kGradientAlpha = 11,
    kSunsetAlpha = 12,
    kCloudCoeff = 13,
};

double field(const Fields& f, const std::string& name) { return field_number_or(f, name, 0); }

// Fields are text, so a value keeps six decimals from one tick to the next.
void write_field(Fields& f, const std::string& name, double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", v);
    f[name] = text;
}

// "fog" or "rain" eased toward the larger of its two targets.
void ease_toward_target(Fields& f, const std::string& name) {
    const double v = field(f, name);
    // A missing field reads as 0. With fog at 0 and targets 0.4 and 1, the larger wins and the
    // first tick writes 0.003333.
    const double t = std::max(field(f, name + "_target"), field(f, name + "_target_extra"));
    if (std::fabs(t - v) > kEaseStop) write_field(f, name, v + (t - v) * kEasePerTick);
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Null when there is no world-state entity or no such component; otherwise a pointer into the live
// record, so writes through it change the world.
Fields* world_state_fields(EntityRuntime& world) {
    const EntityRecord* ws = world.find_entity(world.world_state_entity());
    if (!ws) return nullptr;
    const auto it = ws->components_by_type.find("WorldStateComponent");
    if (it == ws->components_by_type.end() || it->second.empty()) return nullptr;
    ComponentRecord* c = world.find_component(it->second.front());
    return c ? &c->fields : nullptr;
}

// The settings once, with the cloud rows and the cloud speed that start from them.
void read_settings_once(WeatherState& s, const WeatherInputs& in) {
    if (s.settings) return;
    s.settings = weather_settings_from_text(in.read_config ? in.read_config() : std::string());
    const auto& set = s.settings->values;
    // Without a random engine each draw is 0, giving the minimum rows and speed 1. The engine is
    // shared, so the number and order of the three draws affect what its other users get.
    const auto unit = [&in] { return in.rng ? random_unit(*in.rng) : 0.0; };
    s.floats[0] = 0;
    s.floats[1] = float(lerp(set[kClouds1Min], set[kClouds1Max], unit()));
    s.floats[2] = float(lerp(set[kClouds2Min], set[kClouds2Max], unit()));
    s.cloud_speed = 1 + 0.5 * unit();
}

void update_weather(WeatherState& s, Fields& f, const WeatherInputs& in) {
    // Rewritten on each tick, before the easing reads it; a larger fog_target_extra still wins.
    if (in.switches && in.switches->fog) f["fog_target"] = *in.switches->fog;
    ease_toward_target(f, "fog");
    ease_toward_target(f, "rain");
    s.fog_amount = float(std::clamp(field(f, "fog"), 0.0, 1.0));
    // Must come before the settings are dereferenced below, and before the cloud rows it starts
    // are eased.
    read_settings_once(s, in);
    const auto& set = s.settings->values;
    std::array<float, kWeatherFloats>& w = s.floats;

    const double rain = std::clamp(field(f, "rain"), 0.0, 1.0);
    const double wind = field(f, "wind_speed") / 60.0, wc = std::clamp(wind, 0.0, 1.0);
    // The drift factor falls from 0.4 to 0.1 as the wind rises to 1. A wind_speed of 30 gives wind
    // 0.5 and a drift of 0.5 * 0.25 = 0.125 per tick, times cloud_speed.
    w[0] -= float(s.cloud_speed * (wind * 0.4 + (wind * 0.1 - wind * 0.4) * wc));
    const double clouds = field(f, "clouds_01_target");
    // Both cloud rows head for the same target, covering 1/600 of the gap per tick by default.
    w[1] += float((clouds - w[1]) * set[kCloudCoeff]);
    w[2] += float((clouds - w[2]) * set[kCloudCoeff]);
    w[3] = float(set[kMountains1]);
    w[4] = float(set[kMountains2]);
    w[5] = float(lerp(set[kStormPos0], set[kStormPos1], rain));
    const double storm_alpha = lerp(set[kStormAlpha0], set[kStormAlpha1], rain);
    // An alpha below one 8-bit step becomes exactly 0; with the defaults that is rain under about
    // 0.0065.
    w[6] = storm_alpha >= 1.0 / 255.0 ? float(storm_alpha) : 0.0f;
    // A field that is present overrides the setting even when it holds 0.
    w[7] = float(f.contains("gradient_sky_alpha_target") ? field(f, "gradient_sky_alpha_target") : set[kGradientAlpha]);
    w[8] = float(f.contains("sky_sunset_alpha_target") ? field(f, "sky_sunset_alpha_target") : set[kSunsetAlpha]);
    w[9] = float(set[kParallax]);
}

}  // namespace

WeatherSettings weather_settings_from_text(std::string_view text) {
    WeatherSettings s;
    for (int i = 0; i < kWeatherSettings; ++i) {
        // The closing =" keeps a name from matching a longer one that merely starts with it.
        const std::string key = std::string(kSettingNames[size_t(i)]) + "=\"";
        const size_t at = text.find(key);
        if (at == std::string_view::npos) continue;
        // The text is not terminated: the number is read from a copy of the rest of its line.
        const size_t start = at + key.size();
        const std::string rest(text.substr(start, text.find_first_of("\"\n", start) - start));
        char* end = nullptr;
        const double v = std::strtod(rest.c_str(), &end);
        // No characters consumed means no number, so the default stays.
        if (end != rest.c_str()) s.values[size_t(i)] = v;
    }
    return s;
}

bool is_midsummer(const CalendarDate& date) {
    // The year picks the entry: 2024 gives index 3, the 21st.
    const int index = std::clamp(date.year - 2021, 0, int(kMidsummerDays.size()) - 1);
    return date.month == 6 && date.day == kMidsummerDays[size_t(index)];
}

// 0.25 becomes 0.1 and 0.75 becomes 0.9; the result jumps from 0.2 to 0.8 just past 0.5.
double midsummer_fraction(double f) { return f > 0.5 ? (f - 0.5) * 2 * 0.2 + 0.8 : f * 2 * 0.2; }

double advance_weather(WeatherState& s, const WeatherInputs& in) {
    const WeatherSwitches none;
    const WeatherSwitches& sw = in.switches ? *in.switches : none;
    const bool tick_ran = in.tick_due && !in.paused;
    // A fixed time applies even while paused.
    if (sw.fixed_time)
        s.time_of_day = *sw.fixed_time;
    else if (tick_ran)
        s.time_of_day += kDayPerTick * sw.speed;

    if (tick_ran && in.world)
        if (Fields* f = world_state_fields(*in.world)) update_weather(s, *f, in);

    // Midsummer changes only what the sky shows: the stored time runs on.
    const double f = s.time_of_day - std::floor(s.time_of_day);
    // Whole days are dropped by the floor above, so a stored 2.25 shows as 0.25, or as 0.1 on
    // midsummer day.
    if (!sw.fixed_time && in.date && is_midsummer(*in.date)) return midsummer_fraction(f);
    return f;
}

}  // namespace kr
