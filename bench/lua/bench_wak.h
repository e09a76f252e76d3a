#pragma once
// The demo game's data packed into an archive once per bench process.
#include "data/wak.h"

namespace kr::bench {

const Wak& bench_wak();

}  // namespace kr::bench
