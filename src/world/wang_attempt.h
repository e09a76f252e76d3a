#pragma once
// One attempt of the wang-map generator: the laid-out map, its working copy
// for the path search, and the repairs made once the map is accepted.
#include <cstdint>
#include <vector>

namespace kr {

int32_t wang_height_limit();
// The module's seed as the generator starts from it (halved when it is 2^31 - 1 or more).
double wang_halved_seed();

constexpr uint32_t kWangOpen = 0x000000, kWangSolid = 0xFFFFFF, kWangCoffee = 0xC0FFEE;
constexpr uint32_t kWangPathMark = 0x7F007F, kWangEntryStamp = 0x0A3344;

struct WangRect {
    int32_t x0, y0, x1, y1;
};

// RGB pictures of width x height pixels, stride width * 3.
uint32_t rgb_at(const std::vector<uint8_t>& map, int width, int x, int y);
void flood_fill_rgb(std::vector<uint8_t>& map, int width, int height, int x, int y, uint32_t from, uint32_t to);

class WangAttempt {
public:
    WangAttempt(std::vector<uint8_t> map, int width, int height, bool entry_overlay, bool marker_rects,
                const std::vector<int32_t>& colour_groups, int x_rel, int y_rel);

    bool check();
    void finish();
    std::vector<uint8_t>& map() { return map_; }

private:
    std::vector<uint8_t>& current() { return on_work_ ? work_ : map_; }
    uint32_t get(int x, int y) { return rgb_at(current(), width_, x, y); }
    void put(int index, uint32_t c);
    bool on_main_path() const;
    int entry_column() const;
    int carve_entry();
    bool find_path(int start, bool single);
    bool path_search(int x, int y);
    void reserve_marker_rects(uint32_t open, uint32_t fill);
    void apply_colour_groups();

    std::vector<uint8_t> map_, work_;
    int width_, height_;
    bool entry_overlay_, marker_rects_;
    const std::vector<int32_t>& groups_;
    int x_rel_, y_rel_;
    bool on_work_ = false;
    int path_end_ = -1;
    std::vector<int32_t> parent_;
    std::vector<uint8_t> visited_;
    uint64_t order_ = 0;
    std::vector<WangRect> rects_;
};

}  // namespace kr
