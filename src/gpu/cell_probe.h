#pragma once
// Cell probes: the material at world cells that may lie outside the window,
// answered by the terrain kernel in its probe mode (shift_mode 2).
// kernels/include/cell_probe.glsl holds the same layout for the kernels.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "gpu/push_constants.h"

namespace kr {

struct GpuContext;
struct Kernel;

struct CellProbe {
    int32_t x = 0, y = 0;  // world cell
    int32_t value = 0;     // the answered cell word
    int32_t flags = 0;     // kProbeAnswered, kProbeLive
};

inline constexpr int32_t kProbeAnswered = 1;
inline constexpr int32_t kProbeLive = 4;  // from the live window: newer than any stored cell
inline constexpr uint32_t kProbeMax = 8192;
inline constexpr uint64_t kProbeHeaderBytes = 16;
inline constexpr uint64_t kProbeBytes = kProbeHeaderBytes + kProbeMax * sizeof(CellProbe);
inline constexpr int32_t kShiftModeProbe = 2;

static_assert(sizeof(CellProbe) == 16 && offsetof(CellProbe, value) == 8 && offsetof(CellProbe, flags) == 12);
static_assert(kProbeBytes == 131088);

// The cell that the world store holds at (x, y), when it holds one.
using StoredCellLookup = std::function<bool(int32_t x, int32_t y, uint32_t& cell)>;

// Answers the probes synchronously. False, doing nothing, for an empty list,
// an unmapped probe buffer or a missing terrain kernel. A longer list than
// kProbeMax is cut to its first kProbeMax entries. A stored cell replaces an
// answer that did not come from the live window.
bool probe_cells(void* probe_ptr, const Kernel& terrain, GpuContext& g, const PC& frame_pc,
                 const StoredCellLookup& stored, std::vector<CellProbe>& probes);

}  // namespace kr
