#pragma once
// The rigid bodies of the run: the CPU physics system and the host table of
// body records over the two mapped rigid buffers (both made at start-up), the
// origin of the cell planes the physics step reads, and what the host step and
// its effects keep across ticks.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bodies/corpse_parts.h"
#include "bodies/crack.h"
#include "bodies/creature_hits.h"
#include "bodies/host_physics.h"
#include "bodies/loose_cells.h"
#include "bodies/make_rigid.h"
#include "data/image.h"
#include "data/material_gpu.h"
#include "physics/body_material.h"
#include "physics/body_material_table.h"
#include "physics/collision_explosion.h"
#include "physics/pending_pixel_removals.h"
#include "physics/pose_history.h"

namespace kr {

class RigidBodyTable;
namespace phys {
class PhysSystem;
}

struct PhysicsState {
    std::unique_ptr<RigidBodyTable> table;     // bound to rigidHost and rigidShapes; null before start-up
    std::unique_ptr<phys::PhysSystem> system;  // the CPU physics; also made with KR_GPU_RIGID, without materials
    bool gpu_rigid = false;                    // KR_GPU_RIGID: the GPU passes move the bodies
    int origin_x = 0, origin_y = 0;            // world cell of the read-back planes' first word

    // makeRigid over the engine's GPU slots, made with the host callbacks; empty before them.
    MakeRigidState make_rigid_state;
    std::unique_ptr<MakeRigidContext> make_rigid_context;
    std::function<void(int slot)> make_rigid = {};
    std::vector<int> body_solid_pixels = std::vector<int>(4096, 0);  // per GPU slot

    PoseHistory poses;              // the newest ticks of poses, for the physics dump
    bool debug_view = false;        // F3
    bool collider_overlay = false;  // F3 + C, or KR_COLLIDERS

    BodyTables body_tables;  // per body: material, collision explosion and splash, impact sound, damage, main body
    // Per body: the image pixels waiting to be cut out (blasts, burnt pixels, cracked pixels that fell off).
    PendingPixelRemovals pixel_removals;
    std::vector<Crack> cracks;        // at most 64 alive
    std::map<int, std::set<int>> body_cracks;  // a body image's atlas offset -> its cracked pixels
    CrackServices crack_services;              // cracking body pixels and shedding them; empty: cracks crack nothing
    // The sleep conversion's probe and writes into the cells and its freeing of the owner slot; empty: no body
    // converts.
    HostPhysicsServices conversion_services;
    bool crack_settings_read = false;
    CrackSettings crack_settings;  // the ElectricityComponent of data/entities/misc/crack.xml

    // Per GPU slot: the origin byte (1 cut loose ground) and the falling-debris mark.
    std::vector<uint8_t> slot_origin = std::vector<uint8_t>(4096, 0);
    std::vector<uint8_t> falling_debris = std::vector<uint8_t>(4096, 0);
    std::map<std::string, Image> collapse_images;  // by archive path, loaded on first use
    int chunk_images = 0;                          // running number of the "chunk#" and "burnt#" pictures
    BodyMaterialTable loose_targets;      // per material: its body material once loose, and whether ground holds it
    MaterialTextures material_textures;  // the texels of the pieces cut from the cell world
    LooseCellsState loose_cells;         // the window's remembered loose cells and their visit marks
    std::vector<CollisionExplosion> collision_explosions;  // from the contact effects, fired by the next tick
    CreatureHitTables creature_hits;  // per GPU slot: the strongest fast-body hit waiting, its entity, its damage rule
    CorpseState corpses;  // the stored corpses, their freed slots, the ragdoll pictures, the conversion circles
    std::function<void()> update_burning_bodies = {};        // each tick after the deaths; empty: none burn
    // An explosion eating into the bodies' pixels: (x, y, radius, max durability, energy, stain radius). Empty:
    // explosions leave the bodies whole.
    std::function<void(double x, double y, double radius, double durability, double energy, double stain)>
        body_blast = {};
    // Writes a word of the per-body pixel states (their byte offset) to the GPU at once; empty: none.
    std::function<void(uint64_t byte, uint32_t word)> write_body_pixel_state = {};

    // A body slot made again or gone: its entries leave every per-body table.
    void forget_body(int body);

    PhysicsState();
    PhysicsState(PhysicsState&&) noexcept;
    PhysicsState& operator=(PhysicsState&&) noexcept;
    ~PhysicsState();
};

}  // namespace kr
