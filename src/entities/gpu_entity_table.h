#pragma once
// The host side of the GPU entity world: entity files spawned into slots of
// EntityState records, with the sprite instances that draw them, the atlas of
// their pixels, their lights and the side tables of multi-part entities.
// Everything is only appended; the engine core uploads what is new.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "entities/entity_aux_table.h"
#include "entities/entity_def.h"
#include "entities/entity_state.h"
#include "entities/sprite_frames.h"
#include "lua/spawn_entry.h"

namespace kr {

class Wak;

struct EntityLight {
    int slot = 0;
    float radius = 0;
    float r = 1, g = 1, b = 1;  // the LightComponent's colour / 255
    bool shown = true;          // false while the entity has no enabled LightComponent
};

// One jointed physics image shape; the engine core makes rigid bodies and joints from these.
struct BodyShapeJoint {
    int32_t slot = -1;                // the shape's own record
    double joint_x = 0, joint_y = 0;  // relative to the body origin
    std::string material{};
    double angular_damping = 0;
    std::string body_id{};   // revolute joints only
    std::string body1_id{};  // the body it hangs on (revolute joints only)
    int32_t revolute = 0;    // 1 for a PhysicsJoint2Component, 0 for a PhysicsJointComponent
    double break_force = 1.3;
    int32_t joint_id = 0;
    int32_t has_surface_joint = 0;
    double surface_x = 0, surface_y = 0;
    double surface_break_force = 1.3;
    double surface_ray_x = 0, surface_ray_y = -10;
};

// Projectile of a creature's ranged attack, described once per file.
struct CreatureProjectile {
    std::string file;
    float speed_min = 5, speed_max = 5;  // per tick
    float damage = 0.3f;
    float lifetime = 120;  // ticks
    float gravity = 0;     // per tick squared
    uint32_t colour = 0xFFFFD040u;
};

struct WormSegments {
    int first = 0;  // slot of the first segment
    int count = 0;
};

struct LimbDef {
    std::string key;  // the child's definition key
    int first = 0;    // slot of its first segment record
    int count = 0;    // sprites, one record each
    bool attacker = false;
    std::vector<int> widths;  // image width per sprite
};

struct VerletAnchor {
    int slot = 0;        // the verlet child's head
    float x = 0, y = 0;  // offset from the boss position
};

// Spawns past any of these are refused whole: records, sprite instances, atlas words.
struct EntityTableCapacity {
    size_t slots = kEntitySlots;
    size_t sprite_instances = 8192;
    size_t atlas_words = 0;  // 0: no limit
};

class GpuEntityTable {
public:
    explicit GpuEntityTable(const Wak* wak);

    std::function<int(const std::string&)> material_index = {};        // negative: not a material
    std::function<uint32_t(const std::string&)> material_colour = {};  // 0xAARRGGBB
    // Wind exposure of a verlet chain at a world position; empty: none.
    std::function<float(double, double)> sky_light_at = {};
    // A herd's id by name, -1 for none; empty: every creature is without herd.
    std::function<int(const std::string&)> herd_id_from_name = {};
    std::map<std::string, int> named_pixels;
    std::set<int> tinted_images;
    const Wak* wak = nullptr;
    EntityDefCache defs;
    std::map<int, std::vector<BodyShapeJoint>> shape_joints;
    std::set<int> shape_slots;
    std::map<int, std::vector<LimbDef>> limbs;
    std::map<int, std::vector<VerletAnchor>> verlet_anchors;
    std::map<int, WormSegments> worm_segments;
    std::vector<EntityLight> lights;
    std::vector<uint32_t> atlas{0u};  // offset 0 is a blank pixel
    std::vector<SpriteInstance> sprites;
    std::vector<EntityState> ents;
    std::vector<CreatureProjectile> creature_projectiles;
    int spawn_requests = 0;
    int spawned_with_sprites = 0;
    int placeholders = 0;
    int missing_definitions = 0;
    std::map<std::string, int> spawn_counts;
    std::map<std::string, AtlasImage> atlas_images;
    std::map<std::string, int> creature_projectile_index;
    EntityTableCapacity capacity;
    int capacity_refusals = 0;  // spawns refused whole because they would pass the capacity

    int spawn_from_xml(SpawnEntry entry, bool is_player, bool skip_if_empty);
    int put_entity(int atlas_offset, int width, int height, int offset_x, int offset_y, double x, double y, int slot,
                   int& sprite_index);
    int sprite_index_of(int slot) const;

    // The placements of multi-part entities, after the main record, lights,
    // sprite list and jointed shapes are known; each returns the main slot.
    // One that would not fit counts a refusal and returns -1; spawn_from_xml
    // then drops all that the spawn added, atlas pictures read meanwhile included.
    int place_worm(const EntityDef& def, const EntityState& main, std::vector<SpriteInstance> sprites);
    int place_verlet_chain(const EntityDef& def, const SpawnEntry& entry, EntityState main,
                           std::vector<SpriteInstance> sprites);
    int place_limb_boss(const EntityDef& def, const SpawnEntry& entry, const EntityState& main,
                        std::vector<SpriteInstance> sprites);
    // Whether records, sprite instances and atlas words this many more still fit
    // (atlas words already appended count against the limit).
    bool fits(size_t more_records, size_t more_sprites, size_t more_atlas_words) const;

    EntityState fill_creature_state(const EntityDef& def, const SpawnEntry& entry, bool is_player);
    int creature_projectile_of(const std::string& file);
    int add_creature_projectile(const CreatureProjectile& p);

    const AtlasImage* atlas_image(const std::string& path, const std::string& animation, bool strict, bool premultiply);
    int add_pixels(const std::string& name, const std::vector<uint32_t>& pixels);
    std::vector<std::pair<int, const AtlasImage*>> reimage_sprites(int slot, const std::string& animation);
    int reskin_sprite(int slot, const std::string& path, const std::string& animation, int offset_x, int offset_y);
};

// Each axis of a collision box (min x, max x, min y, max y) narrower than 2 cells becomes (-1, 1).
void widen_box_axes(EntVec4& box);
uint32_t projectile_sprite_colour(const Wak& wak, const EntityDef& def);
// The creature projectile list as the kernels read it: 8 words each, 8 zero words when empty.
std::vector<uint32_t> pack_creature_projectiles(const std::vector<CreatureProjectile>& list);

}  // namespace kr
