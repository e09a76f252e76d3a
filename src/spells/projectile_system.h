#pragma once
// The host side of the GPU projectiles: the mapped type table, word pool and
// spawn buffer, the cast ring of spawn records and shot rows that casts are
// uploaded into, the rows and records kept for single-projectile shots, and
// the two spawn request lists that proj_spawn consumes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>

namespace kr {

class ProjectileKinds;
class ProjectileTypes;
struct ProjectileKind;
struct EffectAnim;
struct Shot;
struct FxTables;
struct SpawnBuffer;

inline constexpr uint32_t kSingleShotRows = 128;
inline constexpr uint32_t kSingleShotSlots = 128;

class ProjectileSystem {
public:
    explicit ProjectileSystem(bool gpu_lua_enabled = true);
    ~ProjectileSystem();
    ProjectileSystem(const ProjectileSystem&) = delete;
    ProjectileSystem& operator=(const ProjectileSystem&) = delete;

    // Keeps the mapped buffers, clears the type table and both request counts, and
    // starts the type packing over them (with material_index as it is then).
    // Throws std::invalid_argument for a buffer smaller than its layout.
    void bind_buffers(std::span<std::byte> fx_tables, std::span<uint32_t> word_pool, std::span<std::byte> spawn_buffer);

    // Reserves the next cast row and ring slots for the shot and uploads it there; the row.
    int allocate_shot(ProjectileKinds& kinds, const Shot& shot, double speed_factor);
    // Writes the shot's modifier row and the spawn records of its projectiles
    // (at most one ring's worth) from record `first`, uploading trigger payloads on the way.
    void upload_shot(ProjectileKinds& kinds, const Shot& shot, int row, int first, double speed_factor);
    // A row of its own for one projectile of the file, kept for the run; -1 when none is left.
    int single_projectile_shot(ProjectileKinds& kinds, const std::string& file);
    // The type index of the file's plain kind, registered on first use; -1 when the type table is full.
    int type_of_file(ProjectileKinds& kinds, const std::string& file);

    // The requests queued in the list of the tick's parity, which proj_spawn takes that tick.
    uint32_t requests_of_tick(int tick) const;
    // Appends a request to the list of the frame's parity; false when it holds 256 already.
    bool queue_spawn(int frame, float x, float y, float dx, float dy, float shot_lane, int owned, int owner, int herd);
    // A request with an explicit owner code: team 1 the player's side, 2 the others;
    // flag marks shots of CPU scripts; a linked entity above 0 replaces the seed.
    bool queue_owned_spawn(int frame, float x, float y, float dx, float dy, int row, int team, int owner, int herd,
                           bool flag, int linked_entity);
    // Uploads a cast shot and queues its spawn; false for a shot without projectiles or a full list.
    bool spawn_shot(ProjectileKinds& kinds, const Shot& shot, float x, float y, float dx, float dy, int frame,
                    int owner, int herd);
    // Shows an effect animation at a point.
    void spawn_effect_anim(const EffectAnim& anim, float x, float y, int frame);

    // The engine core's material index of a name, -1 for an unknown one; may stay empty.
    std::function<int(const std::string&)> material_index = {};

    // The type packing over the bound tables; valid once the buffers are bound.
    ProjectileTypes& types() { return *types_; }
    const ProjectileTypes& types() const { return *types_; }

    FxTables* tables = nullptr;
    std::span<uint32_t> pool;
    SpawnBuffer* spawn = nullptr;
    int shot_counter = 0;  // cast shots uploaded; the next cast row is this mod 1920
    int ring_cursor = 0;   // running position in the cast ring
    int single_rows = 0;
    int single_slots = 0;

private:
    // The type index of the entry's kind, -1 when the type table has no room for it.
    int type_for_projectile(ProjectileKinds& kinds, const ProjectileKind& kind, const std::string& file);

    bool gpu_lua_enabled;
    std::unique_ptr<ProjectileTypes> types_;
    std::set<std::string> files_left_out;  // reported once each
};

}  // namespace kr
