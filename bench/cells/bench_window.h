#pragma once
// The start window of the cell bench: the dense sand-and-water window of the
// cell hashes, so the timings and the hashes run the same cells.
#include "cell_hash_scenes.h"

namespace kr::bench {

using kr::test::kBenchMaterials;
using kr::test::paint_bench_window;

}  // namespace kr::bench
