#pragma once
// The render's sky: where the per-frame block of the sky buffer lies (set at
// start-up from the loaded sky atlas), the sky-exposure grid with its probes,
// and the time of day and weather.
#include <cstdint>

#include "sky/sky_exposure.h"
#include "sky/weather.h"

namespace kr {

struct SkyState {
    uint32_t grid_word = 0;  // word index of the 200-word per-frame block (sky word 60)
    SkyExposure exposure;
    WeatherState weather;
};

}  // namespace kr
