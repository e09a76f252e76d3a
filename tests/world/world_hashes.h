#pragma once
// Hashes of the noise functions over a 256 x 256 sample grid and of a cave
// grid carved with the default settings, compared across processes.
#include <cstdint>
#include <string>

namespace kr::test {

uint64_t noise_grid_hash();
uint64_t cave_grid_hash();
// Runs the probe program and returns what it printed.
std::string run_hash_probe();

}  // namespace kr::test
