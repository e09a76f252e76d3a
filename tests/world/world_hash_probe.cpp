// Prints the noise and cave hashes of this process.
#include <cstdio>

#include "world/world_hashes.h"

int main() {
    std::printf("noise %016llx\ncave %016llx\n", (unsigned long long)kr::test::noise_grid_hash(),
                (unsigned long long)kr::test::cave_grid_hash());
    return 0;
}
