#pragma once
// Time of day and weather of the render: the day advances with every tick,
// the weather fields of the world-state entity's WorldStateComponent ease
// toward their targets, and the twelve weather floats, the fog amount and the
// shown fraction of the day are derived for the sky buffer.
#include <array>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace kr {

class EntityRuntime;

inline constexpr int kWeatherSettings = 14;
inline constexpr int kWeatherFloats = 12;
inline constexpr const char* kWeatherConfigPath = "data/global/weather_config.xml";

// The weather configuration's values in their fixed order, with the defaults
// for names the file does not hold.
struct WeatherSettings {
    std::array<double, kWeatherSettings> values{130, 40, 0, 0.6, 50, 0, 0, 0, 0, 0, 0, 0, 1, 1.0 / 600.0};
};

// For each name the first `name="` in the text, and the number right after
// the quote; a name without one keeps its default.
WeatherSettings weather_settings_from_text(std::string_view text);

// A calendar day of the local time.
struct CalendarDate {
    int year = 0, month = 0, day = 0;  // month 1 to 12
};

// Whether the day is the midsummer day of its year (years before 2021 count as
// 2021, after 2039 as 2039).
bool is_midsummer(const CalendarDate& date);
// The fraction of the day shown on midsummer day: the night side pressed into
// [0, 0.2] and the day side into [0.8, 1].
double midsummer_fraction(double f);

// Switches of the time of day and the weather, parsed once (sky/sky_switches.h).
struct WeatherSwitches {
    std::optional<double> fixed_time;  // KR_TOD: the time of day holds at this value
    double speed = 1;                  // KR_TODSPEED
    std::optional<std::string> fog;    // KR_FOG: the text "fog_target" takes
};

// Lives for the run.
struct WeatherState {
    double time_of_day = 0;  // the stored time, whole days included
    float fog_amount = 0;
    double cloud_speed = 1;
    std::array<float, kWeatherFloats> floats{0, 0, 0, 0, 0, 100, 0, 0, 1, 50, 0, 0};
    std::optional<WeatherSettings> settings;  // read on the first render with a WorldStateComponent
};

// What one render's weather step reads.
struct WeatherInputs {
    bool tick_due = false;  // the fixed step has a tick due this frame
    bool paused = false;
    const WeatherSwitches* switches = nullptr;  // null: none set
    EntityRuntime* world = nullptr;             // null without an entity world
    std::mt19937* rng = nullptr;                // the engine's shared random engine
    // The configuration file's text; empty when there is none.
    std::function<std::string()> read_config = {};
    std::optional<CalendarDate> date;  // today; empty: never midsummer
};

// Advances the state by one render and returns the fraction of the day the sky shows.
double advance_weather(WeatherState& s, const WeatherInputs& in);

}  // namespace kr
