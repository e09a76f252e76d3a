#pragma once
// The effect writers' run-long state: the fx event counter shared with the
// lightning drawing, the effect integer generator, the emitters' image cache
// and the frame's particle requests.
#include "spells/effect_random.h"
#include "spells/fx_events.h"
#include "spells/particle_emitters.h"

namespace kr {

struct FxHostState {
    FxEventWriter events;
    EffectIntRandom effect_random;
    EmitterImageCache emitter_images;
    ParticleRequests* requests = nullptr;  // the mapped partReq list; null: requests are dropped
};

}  // namespace kr
