#pragma once
// The pixels bodies lost, in fire (the burn kernel's reports in the control
// block) or in blasts, cut out of them once a tick: a glass body shatters
// into cells, a body whose ExplodeOnDamageComponent says so is killed, every
// other one is rebuilt from the four-connected islands that remain, the
// entity keeping the largest and each other island a slot of its own. The
// entities the reactions asked for are spawned first; the scripts of the
// entities that lost pixels run last.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace kr {

class MaterialTable;
struct DeathState;
struct EntityUploads;
struct GpuSlots;
struct PhysicsState;

// Control block words (4 bytes each) of the reaction spawn requests.
inline constexpr uint32_t kReactionSpawnCountWord = 1064;  // byte 4256
inline constexpr uint32_t kReactionSpawnsWord = 1068;      // byte 4272, 4 words a request
inline constexpr uint32_t kReactionSpawnsMax = 64;
inline constexpr int kBurnWaitFrames = 90;  // a small batch of pixels waits this long after its first report

struct BurningBodiesSwitches {
    bool automated = false;        // an automated run: the pieces' lines, and the two below
    bool collision_debug = false;  // KR_COLLDBG: the pieces' and the glass lines
    bool burn_dump = false;        // KR_BURNDUMP
    bool burn_log = false;         // KR_BURNLOG
};

// The burn blocks of the per-body pixel-state buffer, on the device. A record of -1 is the spare block.
struct BurnBlocks {
    std::function<void(int from, int to)> copy = {};           // empty: the pieces start unburnt
    std::function<std::vector<uint32_t>(int record)> read = {};  // its 4,096 words; empty: no dump
};

struct BurningBodies {
    GpuSlots& slots;  // host records, upload queue, entity table, slot entities, kill marks, the tick, ctrl, world
    EntityUploads& uploads;
    PhysicsState& physics;  // body table, pending pixels, makeRigid, per-slot and per-body tables, part slots
    const MaterialTable& materials;
    DeathState& deaths;  // the explode marks
    std::mt19937& rng;
    const std::vector<std::string>& reaction_files;  // the entity files of the reactions, by index
    BurningBodiesSwitches switches = {};
    BurnBlocks blocks = {};
};

void update_burning_bodies(BurningBodies& b);

// The KR_BURNDUMP line of a record's burn block words.
std::string burn_dump_line(int frame, int record, int slot, const std::vector<uint32_t>& words);

}  // namespace kr
