/*
 * Judges whether a read-back cell stops something, from its material number and that material's
 * kind. The point test floors its coordinates and hands over to the cell test, which looks the
 * kind up in one list shared by the whole process. That list is copied from the first host that
 * can supply briefs and is not changed afterwards, so readers need the lock only until it is
 * filled.
 */
#include "entities/surface_cells.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "lua/lua_host.h"

namespace kr {

namespace {

constexpr int kKindGas = 2;
constexpr int kKindFire = 3;

struct SurfaceKinds {
    std::mutex lock;
    std::atomic<bool> filled{false};
    std::vector<int> kinds;  // written once, before filled is set
};

SurfaceKinds& surface_kinds() {
    static SurfaceKinds kinds;
    return kinds;
}

}  // namespace

std::span<const int> surface_cell_types(LuaHost& host) {
    SurfaceKinds& s = surface_kinds();
    // The acquire load pairs with the release store below: a thread that sees filled set also sees
    // the finished vector.
    if (s.filled.load(std::memory_order_acquire)) return s.kinds;
    std::lock_guard<std::mutex> hold(s.lock);
    // Checked again because another thread may have filled the list while this one waited; an
    // empty brief list leaves filled unset, so a later call tries again.
    if (!s.filled.load(std::memory_order_relaxed) && host.material_briefs) {
        const std::vector<LuaHost::MaterialBrief> briefs = host.material_briefs();
        if (!briefs.empty()) {
            s.kinds.reserve(briefs.size());
            for (const LuaHost::MaterialBrief& b : briefs) s.kinds.push_back(b.kind);
            s.filled.store(true, std::memory_order_release);
        }
    }
    return s.filled.load(std::memory_order_relaxed) ? std::span<const int>(s.kinds) : std::span<const int>();
}

bool is_surface_or_liquid_cell(const CellReadback& cells, int64_t x, int64_t y, LuaHost& host) {
    const int m = readback_material(cells, x, y);
    if (m <= 0) return false;
    const std::span<const int> kinds = surface_cell_types(host);
    if (size_t(m) >= kinds.size()) return true;
    return kinds[size_t(m)] != kKindGas && kinds[size_t(m)] != kKindFire;
}

bool is_surface_or_liquid_point(const CellReadback& cells, double x, double y, LuaHost& host) {
    // A NaN coordinate fails these comparisons, so the negated test returns false for it too.
    const double fx = std::floor(x), fy = std::floor(y);
    // Compared as doubles first: only a cell of the read-back is turned into an integer.
    if (!(fx >= cells.origin_x && fx < double(cells.origin_x) + kReadbackW && fy >= cells.origin_y &&
          fy < double(cells.origin_y) + kReadbackH))
        return false;
    return is_surface_or_liquid_cell(cells, int64_t(fx), int64_t(fy), host);
}

}  // namespace kr
