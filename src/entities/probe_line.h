#pragma once
// The sample points of a probe's walk along a line, and the part of the walk
// that lies in last frame's cell read-back. Cells beyond the read-back never
// block, so a walk only visits the samples inside it: the same answer as a
// walk over every sample, with work bounded by the read-back's size.
#include <cstdint>

#include "entities/cell_readback.h"

namespace kr {

// More samples than this cannot be told apart in doubles; longer walks take this many.
inline constexpr int64_t kMaxProbeSamples = int64_t(1) << 53;

// Sample k of a walk of n steps from (x0, y0) along (dx, dy): (x0 + dx * k / n, y0 + dy * k / n).
struct ProbeLine {
    double x0 = 0, y0 = 0, dx = 0, dy = 0;
    int64_t steps = 1;

    double x(int64_t k) const { return x0 + dx * double(k) / double(steps); }
    double y(int64_t k) const { return y0 + dy * double(k) / double(steps); }
};

// Samples first .. last, both included; empty when first > last.
struct SampleRange {
    int64_t first = 0, last = -1;
    bool empty() const { return first > last; }
};

// The number of steps of a walk of this length: its ceiling, at least 1, at most kMaxProbeSamples. The
// length must be finite.
int64_t probe_steps(double length);

// The samples of first .. last whose points lie in cells of the read-back (one run: the points move along
// a line); empty before the first read-back.
SampleRange samples_in_readback(const ProbeLine& line, const CellReadback& cells, int64_t first, int64_t last);

}  // namespace kr
