#pragma once
// The engine core's callbacks for other subsystems (CoreCallbacks): material
// queries, window-cell tests, a shot's world hooks, the GPU-Lua source reader
// and the re-equip of the held wand.
#include <cstdint>
#include <vector>

#include "core/glue/window_view.h"
#include "gpu/edits_record.h"

namespace kr {

struct CoreCallbacks;
struct GpuSlots;
class SpriteCache;
class Wak;
class GunRuntime;

// At most this many records of the frame's cell-edit list before ignite_cell and splash_material drop.
inline constexpr size_t kCallbackEditCap = 64;

// What the callbacks reach besides the window; a null service leaves its callbacks empty.
struct CoreCallbackSources {
    const Wak& wak;
    const SpriteCache* sprites = nullptr;  // the material colours, glow and alpha
    std::vector<EditRecord>& edits;        // the frame's cell edits
    const int& tick;                       // the frame number the scripts see
    GpuSlots* slots = nullptr;             // the GPU entity slots, for the shot's hits
    GunRuntime* gun = nullptr;
    std::vector<uint8_t>* danger = nullptr;  // the material danger bytes, rebuilt when the materials grow
};

void attach_core_callbacks(const WindowView& window, const CoreCallbackSources& sources, CoreCallbacks& callbacks);

}  // namespace kr
