#pragma once
// A small world of body slots for the damage tests: the slot behaviours'
// state, a body table over host memory with the CPU physics attached, makeRigid
// and the material behaviour, materials with their GPU flag words, and a cell
// window at the world origin that the entity world's set_cell writes into.
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "behaviours/deaths.h"
#include "behaviours/entity_slot_uploads.h"
#include "behaviours/gpu_slots_fixture.h"
#include "bodies/make_rigid.h"
#include "bodies/physics_state.h"
#include "data/fixtures/added_material.h"
#include "data/material_gpu.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "physics/body_material.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"

namespace kr::test {

inline constexpr int kWindowW = 1024, kWindowH = 576;

struct BodyWorld {
    SlotsFixture f;
    std::vector<uint32_t> host = std::vector<uint32_t>(kRigidHostBytes / 4);
    std::vector<uint32_t> shape_words = std::vector<uint32_t>(kRigidShapeWords);
    PhysicsState physics;
    MaterialTable materials;
    std::vector<uint32_t> records;  // 12 words a material, word 1 its flags
    EntityUploads uploads;
    DeathState deaths;
    std::mt19937 rng{99};
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(kWindowW) * kWindowH, 0);
    std::vector<std::tuple<int, int, int>> set_cells;  // every set_cell call

    explicit BodyWorld(const Wak* archive = nullptr) : f(archive) {
        physics.table = std::make_unique<RigidBodyTable>();
        physics.table->bind(host.data(), shape_words.data());
        physics.system = std::make_unique<phys::PhysSystem>();
        physics.table->phys = physics.system.get();
        uploads.atlas_capacity_words = 1 << 20;
        f.g.entInst.size = uint64_t(8192) * 64;
        f.g.entInst.buf = f.g.ents.buf;
        f.g.entTex.size = uint64_t(4) << 20;
        f.g.entTex.buf = f.g.ents.buf;
        MakeRigidServices services;
        services.forget_body = [this](int body) { physics.forget_body(body); };
        services.apply_body_material = [this](int body, const MaterialDef* m, int pixels) {
            apply_body_material(physics.body_tables, *physics.table, materials, body, m, pixels);
        };
        physics.make_rigid_context = std::unique_ptr<MakeRigidContext>(
            new MakeRigidContext{f.slots, *physics.table, materials, physics.slot_origin, physics.body_solid_pixels,
                                 physics.body_tables, physics.make_rigid_state, {}, services});
        physics.make_rigid = make_rigid_function(*physics.make_rigid_context);
        f.world.hooks.set_cell = [this](int x, int y, int m) {
            set_cells.emplace_back(x, y, m);
            if (x >= 0 && y >= 0 && x < kWindowW && y < kWindowH) cells[size_t(y) * kWindowW + size_t(x)] = uint32_t(m);
        };
        material("air", {}, 0);
    }

    int material(const std::string& name, std::map<std::string, std::string, std::less<>> props, uint32_t flags) {
        const int index = add_test_material(materials, name, std::move(props)).index;
        records.resize(materials.size() * kMaterialRecordWords, 0);
        records[size_t(index) * kMaterialRecordWords + 1] = flags;
        return index;
    }

    uint32_t& cell(int x, int y) { return cells[size_t(y) * kWindowW + size_t(x)]; }

    // A body image slot at (x, y) with its origin at the image's top-left, and its body; an entity for it when
    // `entity` is set. The slot.
    int body(int w, int h, const std::vector<uint32_t>& pixels, float x, float y, bool entity, int material = -1) {
        GpuEntityTable& t = f.table;
        const int offset = t.add_pixels("test#" + std::to_string(t.named_pixels.size()), pixels);
        int sprite = -1;
        const int slot = t.put_entity(offset, w, h, 0, 0, x, y, -1, sprite);
        f.slot_entities[size_t(slot)] = 0;
        if (entity) {
            const int id = f.world.create_entity("");
            f.world.find_entity(id)->gpu_slot = slot;
            f.slot_entities[size_t(slot)] = id;
        }
        upload_new_body_slot(f.slots, uploads, slot, sprite);
        physics.make_rigid(slot);
        if (material >= 0)
            for (const int b : bodies_of(slot)) physics.body_tables.materials[b] = material;
        return slot;
    }

    std::vector<int> bodies_of(int slot) const {
        std::vector<int> out;
        for (int i = 0; i < *physics.table->count; ++i)
            if (!physics.table->is_free(i) && physics.table->record(i).owner == slot) out.push_back(i);
        return out;
    }

    int entity_of(int slot) const { return f.slot_entities[size_t(slot)]; }

    // The image words of the slot's sprite.
    std::vector<uint32_t> image_of(int slot) const {
        const int sprite = f.table.sprite_index_of(slot);
        if (sprite < 0) return {};
        const SpriteInstance& s = f.table.sprites[size_t(sprite)];
        const auto first = f.table.atlas.begin() + s.stand.offset;
        return {first, first + long(s.stand.width) * s.stand.height};
    }
};

inline std::vector<uint32_t> solid_image(int w, int h, uint32_t colour = 0xff806040u) {
    return std::vector<uint32_t>(size_t(w) * size_t(h), colour);
}

}  // namespace kr::test
