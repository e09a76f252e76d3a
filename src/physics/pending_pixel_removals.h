#pragma once
// Pixels waiting to be cut out of rigid bodies, by body index: blasts, the
// GPU's burnt-pixel reports and cracked pixels that fell off all queue here,
// and the burning-bodies pass cuts them out. A body waits for a batch of its
// pixels to gather unless its first report says "at once".
#include <map>
#include <set>

namespace kr {

struct PendingPixelRemovals {
    // A report frame older than any wait: the next pass takes the body at once.
    static constexpr int kAtOnce = -1000;

    std::map<int, std::set<int>> pending;  // body -> pixel indices (row * width + column of its image)
    std::map<int, int> report_frame;       // body -> frame of its first report, or kAtOnce

    // A pixel the body is to lose, reported at `frame` (the first report of the body keeps its frame).
    void add(int body, int pixel, int frame) {
        pending[body].insert(pixel);
        report_frame.emplace(body, frame);
    }
    // A pixel the body is to lose at the next pass.
    void add_at_once(int body, int pixel) {
        pending[body].insert(pixel);
        report_frame[body] = kAtOnce;
    }
    // The body index was freed or made again: nothing of it waits any more.
    void forget(int body) {
        pending.erase(body);
        report_frame.erase(body);
    }
    // The pixels of the body waiting for removal; null when none.
    const std::set<int>* of(int body) const {
        const auto it = pending.find(body);
        return it == pending.end() ? nullptr : &it->second;
    }
};

}  // namespace kr
