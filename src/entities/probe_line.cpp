#include "entities/probe_line.h"

#include <algorithm>
#include <cmath>

namespace kr {

namespace {

// The first k of lo .. hi at which the test holds, for a test that once true stays true; hi + 1 when none.
template <class Test>
int64_t first_holding(int64_t lo, int64_t hi, Test test) {
    int64_t found = hi + 1;
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (test(mid)) {
            found = mid;
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return found;
}

// The samples whose coordinate c(k), moving by d per step, lies in [lo, hi). The coordinate is monotone in
// k (products and quotients of doubles round monotonically), so they form one run.
template <class Coordinate>
SampleRange axis_run(Coordinate c, double d, double lo, double hi, int64_t first, int64_t last) {
    if (d >= 0)
        return {first_holding(first, last, [&](int64_t k) { return c(k) >= lo; }),
                first_holding(first, last, [&](int64_t k) { return c(k) >= hi; }) - 1};
    return {first_holding(first, last, [&](int64_t k) { return c(k) < hi; }),
            first_holding(first, last, [&](int64_t k) { return c(k) < lo; }) - 1};
}

}  // namespace

int64_t probe_steps(double length) {
    const double n = std::ceil(length);
    if (!(n >= 1)) return 1;
    return n >= double(kMaxProbeSamples) ? kMaxProbeSamples : int64_t(n);
}

SampleRange samples_in_readback(const ProbeLine& line, const CellReadback& cells, int64_t first, int64_t last) {
    if (cells.cells.empty() || first > last) return {};
    // floor(c) lies in [origin, origin + size) exactly when c does.
    const SampleRange xs = axis_run([&](int64_t k) { return line.x(k); }, line.dx, cells.origin_x,
                                    double(cells.origin_x) + kReadbackW, first, last);
    if (xs.empty()) return {};
    const SampleRange ys = axis_run([&](int64_t k) { return line.y(k); }, line.dy, cells.origin_y,
                                    double(cells.origin_y) + kReadbackH, xs.first, xs.last);
    return ys;
}

}  // namespace kr
