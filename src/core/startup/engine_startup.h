#pragma once
// Start-up: every long-lived object of the run, created in its fixed order.
namespace kr {

struct Engine;

// Leaves the engine ready for the frame loop; fails only by throwing.
void start_engine(Engine& e);

// The pieces of start-up, in the order start_engine runs them.
void start_materials(Engine& e);         // the material table and the eight required materials
void start_gpu_material_tables(Engine& e);  // records, reactions, the effect table, textures, first cells
void start_world(Engine& e);             // start area, generator, residency, start region and spawns
void start_entities(Engine& e);          // entity Lua host, entity world, player and start entities
void start_gpu_buffers(Engine& e);       // noise and wang tables, view origin, buffers, control record
void start_frame_profiler(Engine& e);
void finish_gpu_uploads(Engine& e);      // tables built after the buffers, descriptor sets
void set_world_view_origin(Engine& e);   // the view at the start and the "world:" line
void start_area_builds(Engine& e);       // the start region's pool uploads, the first window generation

}  // namespace kr
