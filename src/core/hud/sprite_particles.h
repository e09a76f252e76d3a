#pragma once
// The entities' sprite particles: small pictures that the emitters of
// entities near the view throw, flown on the CPU each frame and handed to
// fx_anims as the sprite-particle records of fxState (at most 256 a frame).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kr {

class EntityRuntime;
class ProjectileTypes;
class SpriteCache;

struct SpriteParticle {
    int sprite = -1;  // effect-animation record of the picture
    double x = 0, y = 0;
    double vx = 0, vy = 0;  // pixels per second
    double lifetime = 1.0 / 60, age = 0;  // seconds
    double scale_x = 1, scale_vx = 0, scale_y = 1, scale_vy = 0;
    double rotation = 0, angular_velocity = 0;  // radians, radians per second
    double slowdown = 0;
    double gravity_x = 0, gravity_y = 0;
    float r = 1, g = 1, b = 1, a = 1;
    float dr = 0, dg = 0, db = 0, da = 0;  // per second
    bool render_back = false;
    bool velocity_rotation = false;
};

// A registered picture: its effect-animation record (-1 when it could not be
// made) and its frame count.
struct SpriteParticleSprite {
    int id = -1;
    int frames = 1;
};

inline constexpr size_t kSpriteParticleLimit = 2001;  // no component starts an emission at this many
inline constexpr int64_t kSpriteParticleEmissionMax = 2001;  // particles one emission adds at most

struct SpriteParticleState {
    std::vector<SpriteParticle> particles;
    std::optional<int> last_update;      // frame of the last update
    std::map<int, int> next_emission;    // per emitter component, the frame of its next emission
    std::map<std::string, SpriteParticleSprite> sprites;  // by file, "|c" appended when centred
    uint32_t last_records = 0;           // records written last frame
    // The particles' own generator: a cosmetic picture never shifts the draws
    // that change the world.
    std::mt19937 rng{5489u};
};

// Flies the particles by whole 60ths of a second: one step on the first call,
// else the frames since the last call clamped to 0..10. The steps run.
int advance_sprite_particles(SpriteParticleState& s, int frame);

struct SpriteParticleEmission {
    EntityRuntime& world;
    int frame = 0;
    int view_x = 0, view_y = 0;
    int held_item = 0;  // the entity in the player's hand, 0 when none
    // Registers a picture for the GPU: the file and whether its pivot is its centre.
    std::function<SpriteParticleSprite(const std::string& file, bool centred)> make_sprite = {};
};

// The emissions due this frame from every SpriteParticleEmitterComponent of
// an alive, unparked entity within 64 cells of the view.
void emit_sprite_particles(SpriteParticleState& s, const SpriteParticleEmission& e);

// The records of the visible particles (alpha above 0.01, both scales above
// 0), at most 256, with last frame's surplus zeroed, through the write; the
// number of records written.
uint32_t write_sprite_particle_records(SpriteParticleState& s,
                                       const std::function<void(uint64_t offset, const void* bytes, uint64_t length)>& write);

// The picture of the file as an effect-animation record, its pivot at its
// centre or its top-left corner; id -1 when the picture is missing or the
// table is full.
SpriteParticleSprite make_sprite_particle_sprite(SpriteCache& sprites, ProjectileTypes& types,
                                                 const std::string& file, bool centred);

// The file with its first "$[a-b]" replaced by a random integer in [a, max(a, b)].
std::string expand_sprite_file(const std::string& file, std::mt19937& rng);

}  // namespace kr
