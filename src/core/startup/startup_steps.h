#pragma once
// The pieces of start-up, in the order start_engine runs them. Each takes the
// engine and the scratch of start-only tables that lives until the uploads.
#include <string>

namespace kr {

struct AudioState;
struct Engine;
struct EntityWorldState;
struct ModState;
struct StartupScratch;

// Every subsystem's KR_ switches, read from the environment before anything else.
void read_switches();

void start_materials(Engine& e);                               // the material table and the eight required ones
void start_gpu_material_tables(Engine& e, StartupScratch& s);  // records, reactions, effect table, textures, cells
void start_entity_table(Engine& e);                            // the GPU entity table and its material hooks
void start_world(Engine& e, StartupScratch& s);                // start area, generator, residency, start region
void start_entities(Engine& e, StartupScratch& s);             // entity Lua host, entity world, start entities
void start_slot_tables(EntityWorldState& ent);                 // per-slot tables, slot-to-id table
// The spawn set-up of the start entities (their sprites adapted to their scripts), once the hooks are in.
void set_up_start_entities(Engine& e, const StartupScratch& s);
void start_sky_atlas(Engine& e, StartupScratch& s);            // the sky pictures and the per-frame block
void start_gpu_buffers(Engine& e, StartupScratch& s);          // noise and wang tables, view, buffers, control
void start_projectile_system(Engine& e);                       // the projectile system over the mapped fx buffers
void start_frame_profiler(Engine& e);
void start_gun(Engine& e);                                     // the player's gun runtime, with the world seed
void start_status_effects(Engine& e);                          // the status table, from status_list.lua
void start_sprite_cache(Engine& e);                            // the projectiles' sprites and material hooks
void start_material_explosions(Engine& e, StartupScratch& s);  // explosion kinds and the per-material effect rows
void start_projectile_kinds(Engine& e);                        // the kinds, which take the cast's shots from here on
void start_inventory(Engine& e);                               // the starting inventory and the first wand in the hand
void start_world_file(Engine& e);                            // the world file and its companion, when named
void start_clips(Engine& e);                                 // the clip recorder and the run clock
struct WorldSaveTargets;
WorldSaveTargets world_save_targets(Engine& e);              // the store, materials, conversions and globals
void start_hud(Engine& e);                                     // HUD assets, the canvas, brush palette, seed text
void finish_gpu_uploads(Engine& e, StartupScratch& s);         // tables built after the buffers, descriptor sets
void start_audio(AudioState& audio, const std::string& wak_path, bool automated);  // the audio host, when wanted
void set_world_view_origin(Engine& e, const StartupScratch& s);  // the view at the start and the "world:" line
void start_area_builds(Engine& e);                               // the start region's pool uploads, first window
void start_profile_and_mods(Engine& e);                           // flag file, save profile, mod host and init scripts
void start_game_api(ModState& mods, EntityWorldState& ent);      // orbs found, the mod host joins the entity world

}  // namespace kr
