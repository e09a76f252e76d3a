#pragma once
// The frame's particle requests (partReq): the count starts at 0 every frame,
// right after the wait for the last frame's fence, so that writers of this
// frame append to an empty list that particle_req turns into particles.
namespace kr {

struct MappedBuffers;

// Empties the request list; nothing when the buffer is not mapped.
void start_particle_requests(const MappedBuffers& mapped);

}  // namespace kr
