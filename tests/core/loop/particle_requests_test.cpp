#include <gtest/gtest.h>

#include <memory>

#include "core/stages/particle_requests.h"
#include "gpu/gpu_buffers.h"
#include "spells/particle_request.h"

namespace kr {
namespace {

// Last frame's requests are gone when the frame starts; the requests themselves stay as they were.
TEST(ParticleRequests, EachFrameStartsWithAnEmptyList) {
    auto requests = std::make_unique<ParticleRequests>();
    requests->count = 700;
    requests->requests[3].lifetime = 12;
    MappedBuffers mapped;
    start_particle_requests(mapped);  // not mapped: nothing to do
    mapped.partReqPtr = requests.get();
    start_particle_requests(mapped);
    EXPECT_EQ(requests->count, 0u);
    EXPECT_EQ(requests->requests[3].lifetime, 12.0f);
}

}  // namespace
}  // namespace kr
