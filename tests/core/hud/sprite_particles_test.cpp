// The entities' sprite particles on the CPU: steps after a pause, the random
// part of a file name, a lifetime taken from the picture's frames, which
// particles get records and the surplus zeroed, and the bound on one emission.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "core/hud/sprite_particles.h"
#include "entities/entity_runtime.h"
#include "gpu/flare_record.h"

namespace kr {
namespace {

struct Emitters {
    EntityRuntime rt{nullptr, nullptr};
    SpriteParticleState state;
    std::vector<std::string> files;  // the pictures asked for, in order

    int emitter(std::map<std::string, std::string> fields, double x = 100, double y = 50) {
        const int id = rt.create_entity("glint");
        rt.find_entity(id)->x = x;
        rt.find_entity(id)->y = y;
        rt.create_component(id, "SpriteParticleEmitterComponent", std::move(fields));
        return id;
    }
    void emit(int frame, int frames_of_picture = 1) {
        SpriteParticleEmission e{rt, frame, 0, 0, 0, {}};
        e.make_sprite = [this, frames_of_picture](const std::string& file, bool) {
            files.push_back(file);
            return SpriteParticleSprite{int(files.size()), frames_of_picture};
        };
        emit_sprite_particles(state, e);
    }
};

TEST(SpriteParticles, StepsAfterAPauseAreCappedAtTen) {
    SpriteParticleState s;
    SpriteParticle p;
    p.lifetime = 100;
    p.vx = 60;  // one pixel a step
    s.particles.push_back(p);
    EXPECT_EQ(advance_sprite_particles(s, 40), 1);  // the first call steps once
    EXPECT_EQ(advance_sprite_particles(s, 65), 10);
    EXPECT_EQ(advance_sprite_particles(s, 60), 0);  // the frame went back
    EXPECT_NEAR(s.particles[0].x, 11, 1e-9);
    EXPECT_NEAR(s.particles[0].age, 11 / 60.0, 1e-9);
}

TEST(SpriteParticles, RandomPartOfTheFileName) {
    std::mt19937 rng{1};
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) seen.insert(expand_sprite_file("data/kr_glint_$[1-3].png", rng));
    EXPECT_EQ(seen, (std::set<std::string>{"data/kr_glint_1.png", "data/kr_glint_2.png", "data/kr_glint_3.png"}));
    EXPECT_EQ(expand_sprite_file("a_$[3-1].png", rng), "a_3.png");
    const std::string wide = expand_sprite_file("a_$[0-4294967295].png", rng);
    EXPECT_EQ(wide.substr(0, 2), "a_");
    EXPECT_EQ(expand_sprite_file("a_$[-99999999999999999999-5]", rng).substr(0, 3), "a_-");
    for (const char* plain : {"a_$[3].png", "a_$[1-3.png", "a.png"}) EXPECT_EQ(expand_sprite_file(plain, rng), plain);
}

TEST(SpriteParticles, EmissionFieldsLifetimeAndBounds) {
    Emitters w;
    w.emitter({{"sprite_file", "p.png"}, {"count_min", "1"}, {"count_max", "1"}, {"lifetime", "0"}});
    w.emit(5, 8);  // a picture of 4 x 2 frames
    ASSERT_EQ(w.state.particles.size(), 1u);
    EXPECT_DOUBLE_EQ(w.state.particles[0].lifetime, 8 / 60.0);
    EXPECT_EQ(w.state.particles[0].x, 100);
    // The next emission waits its interval of 5 to 10 frames.
    w.emit(5);
    EXPECT_EQ(w.state.particles.size(), 1u);
    w.emit(16);
    EXPECT_EQ(w.state.particles.size(), 2u);
    EXPECT_EQ(w.files.size(), 1u) << "the picture is registered once";

    // A count of 1e9 adds at most 2,001, after which no component starts one.
    Emitters big;
    big.emitter({{"sprite_file", "p.png"}, {"count_min", "1e9"}, {"count_max", "1e9"}});
    big.emitter({{"sprite_file", "q.png"}, {"count_min", "1"}});
    big.emit(0);
    EXPECT_EQ(big.state.particles.size(), size_t(kSpriteParticleEmissionMax));
    EXPECT_EQ(big.files.size(), 1u);
    // Huge and reversed intervals stay in range.
    Emitters odd;
    odd.emitter({{"sprite_file", "p.png"}, {"emission_interval_min_frames", "-1e30"},
                 {"emission_interval_max_frames", "4294967296"}, {"count_max", "nan"}});
    odd.emit(0);

    // Off, delayed, far from the view, parked or a missing picture: nothing.
    Emitters none;
    none.emitter({{"sprite_file", "p.png"}, {"count_min", "1"}, {"is_emitting", "false"}});
    none.emitter({{"sprite_file", "p.png"}, {"count_min", "1"}, {"delay", "1"}});
    none.emitter({{"sprite_file", "p.png"}, {"count_min", "1"}}, 1089 + 64, 0);
    const int parked = none.emitter({{"sprite_file", "p.png"}, {"count_min", "1"}});
    none.rt.find_entity(parked)->parked = true;
    none.emit(30);
    EXPECT_TRUE(none.state.particles.empty());
    none.state.sprites["gone.png"] = {-1, 1};
    none.emitter({{"sprite_file", "gone.png"}, {"count_min", "3"}});
    none.emit(30);
    EXPECT_TRUE(none.state.particles.empty());
}

TEST(SpriteParticles, RecordsOfVisibleParticlesAndTheSurplusZeroed) {
    SpriteParticleState s;
    SpriteParticle p;
    p.sprite = 3;
    p.lifetime = 10;
    p.age = 0.5;
    p.r = 1;
    p.g = 0.5f;
    p.b = -2;
    p.render_back = true;
    p.scale_x = 2;
    s.particles.assign(300, p);
    std::vector<SpriteParticleRecord> written;
    uint64_t at = 0;
    const auto write = [&](uint64_t offset, const void* bytes, uint64_t length) {
        at = offset;
        written.resize(length / sizeof(SpriteParticleRecord));
        std::memcpy(static_cast<void*>(written.data()), bytes, length);
    };
    for (SpriteParticle& q : s.particles) q.a = 0.5f;
    s.particles[0].a = 0.01f;  // kept in the list, but no record
    EXPECT_EQ(write_sprite_particle_records(s, write), 256u);
    EXPECT_EQ(at, kSpriteParticleTableOffset);
    ASSERT_EQ(written.size(), 256u);
    EXPECT_EQ(written[0].sprite, 3);
    EXPECT_EQ(written[0].age_frames, 30);
    EXPECT_EQ(written[0].age_frames_after, 33);
    EXPECT_EQ(written[0].scale_x, -2.0f);
    EXPECT_EQ(written[0].colour, 0x80FF8000u);

    s.particles.resize(11);  // 10 visible now
    EXPECT_EQ(write_sprite_particle_records(s, write), 256u);
    EXPECT_EQ(written[9].sprite, 3);
    for (size_t i = 10; i < 256; ++i) ASSERT_EQ(written[i].colour, 0u) << i;
    EXPECT_EQ(write_sprite_particle_records(s, write), 10u);
    s.particles.resize(6);
    s.particles[1].scale_y = 0;
    EXPECT_EQ(write_sprite_particle_records(s, write), 10u);
    EXPECT_EQ(written[3].sprite, 3);
    EXPECT_EQ(written[3].colour, 0x80FF8000u);
    EXPECT_EQ(written[4].colour, 0u);
}

}  // namespace
}  // namespace kr
