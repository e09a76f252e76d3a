#pragma once
// A small world of rigid bodies for the damage tests: records over host
// memory, their GPU slots with one image each in the entity atlas, the cell
// window, the materials and their GPU records, and a generator whose draws a
// case scripts.
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "data/fixtures/added_material.h"
#include "data/material_gpu.h"
#include "entities/entity_state.h"
#include "entities/gpu_entity_table.h"
#include "physics/body_material.h"
#include "physics/pending_pixel_removals.h"
#include "physics/rigid_body_table.h"
#include "spells/particle_request.h"

namespace kr::test {

inline constexpr int kCellsW = 1024, kCellsH = 576;

struct BodyWorld {
    std::vector<uint32_t> host = std::vector<uint32_t>(kRigidHostBytes / 4);
    std::vector<uint32_t> shape_words = std::vector<uint32_t>(kRigidShapeWords);
    RigidBodyTable table;
    std::vector<EntityState> ents = std::vector<EntityState>(64);
    std::vector<int> slot_entities = std::vector<int>(64, 0);
    GpuEntityTable entities{nullptr};
    BodyTables tables;
    MaterialTable materials;
    std::vector<uint32_t> records;  // the GPU material table
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(kCellsW) * kCellsH, 0);
    int cells_x = 0, cells_y = 0;
    PendingPixelRemovals removals;
    std::vector<ParticleRequest> particles;
    std::deque<double> script;  // the next draws; `fallback` once they run out
    double fallback = 0.5;
    int draws = 0;

    BodyWorld() {
        table.bind(host.data(), shape_words.data());
        material("air", 0, 0);
    }

    // A material with its colour and GPU flag word (kMatKindStatic for a solid).
    int material(const std::string& name, uint32_t colour, uint32_t flags,
                 std::map<std::string, std::string, std::less<>> props = {}) {
        MaterialDef& m = add_test_material(materials, name, std::move(props));
        m.graphics_color = colour;
        records.resize(materials.size() * kMaterialRecordWords);
        records[size_t(m.index) * kMaterialRecordWords] = colour;
        records[size_t(m.index) * kMaterialRecordWords + 1] = flags;
        return m.index;
    }

    double draw() {
        ++draws;
        if (script.empty()) return fallback;
        const double v = script.front();
        script.pop_front();
        return v;
    }

    // A w x h body of one colour at (x, y), its image origin at its centre, of the material, in slot `slot`
    // (entity 100 + slot); its record index.
    int body(int slot, double x, double y, int w, int h, int material, uint32_t colour = 0xff806040u,
             double angle = 0) {
        EntityState& e = ents[size_t(slot)];
        e.st.x = int32_t(EntityKind::body);
        e.a.x = float(x);
        e.a.y = float(y);
        e.a.z = float(angle);
        e.ex5.z = float(material + 1);
        slot_entities[size_t(slot)] = 100 + slot;
        SpriteInstance s;
        s.slot = slot;
        s.stand.offset = entities.add_pixels("body" + std::to_string(slot), std::vector<uint32_t>(size_t(w) * h, colour));
        s.stand.width = w;
        s.stand.height = h;
        s.offset_x = w / 2;
        s.offset_y = h / 2;
        entities.sprites.push_back(s);
        const int record = (*table.count)++;
        RigidBodyRecord& r = table.record(record);
        r = RigidBodyRecord{};
        r.owner = slot;
        r.x = float(x);
        r.y = float(y);
        return record;
    }

    uint32_t& pixel(int slot, int column, int row) {
        const SpriteInstance& s = entities.sprites[size_t(entities.sprite_index_of(slot))];
        return entities.atlas[size_t(s.stand.offset) + size_t(row) * size_t(s.stand.width) + size_t(column)];
    }

    uint32_t& cell(int x, int y) { return cells[size_t(y - cells_y) * kCellsW + size_t(x - cells_x)]; }
};

}  // namespace kr::test
