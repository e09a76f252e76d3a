#pragma once
// The player's cape: a grid of verlet points hanging from the player's
// cape_root hotspot, stepped on the CPU each frame against the window's cells
// and rasterised into the HandPool's 32 x 32 cape texture that fx_hand draws.
// Its parameters come from the first VerletPhysicsComponent among the base
// files of the player's entity file.
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "ui/sprite_hotspots.h"

namespace kr {

class EntityDefCache;
class EntityRuntime;
class Wak;
struct EntityState;

inline constexpr int kCapeMaxPoints = 160;
inline constexpr int kCapeSide = 32;
inline constexpr uint32_t kCapeClothColour = 0xff7f5476u;
inline constexpr uint32_t kCapeEdgeColour = 0xff9b6f9au;

struct CapeCloth {
    bool initialised = false;
    int player = 0;  // the entity it was built for
    int width = 10, rows = 15;
    float rest = 1, dampening = 0.55f, stiffness = 1.5f;
    bool collide = true, constrain = true;
    uint32_t cloth = kCapeClothColour, edge = kCapeEdgeColour;
    std::vector<float> x, y, px, py, mass;  // row by row, row 0 on the root
};

// Finds the parameters in the player's file (Base files searched to depth 4, then the Base files of its
// child Entity elements through the definition cache); false without a VerletPhysicsComponent.
bool load_player_cape_params(CapeCloth& cape, const Wak& wak, EntityDefCache& defs, const std::string& file);

// One step of the points under the root: verlet, collision through `blocks`, two constraint passes, row 0
// on the root and the stretch limit. The points are laid out anew when there are none or the first lies
// more than 64 cells from the root.
void step_cape(CapeCloth& cape, float rx, float ry, const std::function<bool(int x, int y)>& blocks,
               std::mt19937& rng);

// The cloth into 32 x 32 texels with its origin at (rx - 16, ry - 16), red and blue exchanged.
void raster_cape(const CapeCloth& cape, float rx, float ry, std::span<uint32_t> texels);

// What one frame of the cape reads.
struct CapeFrame {
    const Wak* wak = nullptr;
    EntityDefCache* defs = nullptr;
    EntityRuntime* world = nullptr;
    SpriteHotspots* hotspots = nullptr;
    HotspotFrame at;
    int player = 0;          // 0: no player, or a polymorphed one
    std::string player_file;  // the player's entity file
    const EntityState* record = nullptr;
    std::function<bool(int x, int y)> blocks = {};
    std::mt19937* rng = nullptr;
    std::span<uint32_t> pool;  // the HandPool
    bool log = false;          // KR_ARMLOG
    int frame = 0;
};

// Builds the cape for a new player, steps and draws it at the player's cape_root hotspot; the pool's cape word
// is cleared first and set only when it is drawn. A root that is not finite draws nothing this frame.
void update_player_cape(CapeCloth& cape, const CapeFrame& f);

}  // namespace kr
