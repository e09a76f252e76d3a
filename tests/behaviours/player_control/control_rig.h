/*
 * Turns plain fields into the inputs and targets of run_player_control and records what comes back
 * through its callbacks. A test changes fields, calls run, press or release for a frame, and reads
 * the results. The state, control words, edits and sounds carry over from one frame to the next,
 * so results that depend on history need their earlier frames run on the same rig.
 */
#pragma once
// The player-control fixture of the tests and the bench: one player in slot 0
// of a cell window that starts empty, a keyboard held as a set, and everything
// the control writes. Build it after setting switches.
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "behaviours/player_control.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "gpu/ctrl_record.h"
#include "gpu/edits_record.h"
#include "gpu/read_backs.h"
#include "gpu/window_cell.h"
#include "platform/key_source.h"
#include "platform/window_input.h"

namespace kr::test {

// The position goes into both the read-back record and the spawn point, so the two agree from the
// first frame.
constexpr int kPlayerX = 200, kPlayerY = 300;
constexpr int32_t kCreatureProjectile = 7;

struct Sound {
    std::string event;
    float x = 0, y = 0, volume = 0;
};

struct ControlRig {
    MaterialTable materials;
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(1024) * 576, 0);
    // These two records are what the control reads about the player. The records it may change are
    // the separate ents.
    std::vector<EntityState> read_back = std::vector<EntityState>(2);
    ReadBacks reads;
    WindowCrop view;
    WindowInput window;
    std::array<uint32_t, kCtrlWords> ctrl{};
    std::vector<EditRecord> edits;
    bool foreground = true;
    std::set<int> keys;
    // The callbacks look at foreground and keys when asked, so a test can change either between
    // frames. They capture this, so a rig must stay where it was built.
    KeySource source{[this] { return foreground; }, [this](int vk) { return keys.count(vk) > 0; },
                     [](int) { return false; }};
    ControlFlags flags;
    std::vector<UiHitRect> rects;
    std::vector<Sound> sounds;
    int kicks = 0, attacks = 0;
    EntityRuntime* world = nullptr;
    std::vector<EntityState> ents = std::vector<EntityState>(4);
    // Must not exceed the size of ents, since it is passed along as the number of slots there.
    uint32_t entity_slots = 4;
    std::vector<std::array<size_t, 3>> uploads;  // slot, offset, length
    PlayerControlState state;

    ControlRig() {
        materials.load(R"(<Materials>
            <CellData name="air" cell_type="gas"/>
            <CellData name="sand" cell_type="liquid" liquid_sand="1"/>
            <CellData name="packed_sand" cell_type="liquid" liquid_sand="1" liquid_static="1"/>
            <CellData name="water" cell_type="liquid"/>
        </Materials>)");
        read_back[0].st.x = int32_t(EntityKind::player);
        read_back[0].a.x = kPlayerX;
        read_back[0].a.y = kPlayerY;
        reads.cells_read = true;
        // The reads keep raw pointers into cells and read_back. Write to the elements freely, but
        // do not resize either vector afterwards.
        reads.cells = cells.data();
        reads.entities = reinterpret_cast<const uint8_t*>(read_back.data());
        reads.entity_slots = uint32_t(read_back.size());
        CtrlStart start;
        // Matches the two read_back records, not the four in ents.
        start.entity_slots = 2;
        start.player_present = true;
        start.creature_projectile = kCreatureProjectile;
        start.spawn_x = kPlayerX;
        start.spawn_y = kPlayerY;
        ctrl = ctrl_start_words(start);
        flags.castprobe = true;
        flags.player_present = true;
    }

    // x1 and y1 are exclusive: 180 to 220 fills 40 columns. The material must be one loaded in the
    // constructor, because the lookup result is used without a check. Filling with air still sets
    // bit 16, so such a cell is not the zero word of a fresh window.
    void fill(const char* material, int x0, int y0, int x1, int y1) {
        const uint32_t m = uint32_t(materials.find(material)->index);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) cells[size_t(y) * 1024 + size_t(x)] = m | 0x10000u;
    }

    ControlEvents run(int frame) {
        // Inputs and targets are built anew on each call, so changes a test makes to the fields
        // reach the next frame.
        const ControlInputs in{flags, frame, source, view, reads, materials, rects};
        ControlTargets out{window,
                           ctrl,
                           edits,
                           world,
                           ents,
                           entity_slots,
                           [this](int slot, size_t offset, size_t len) {
                               uploads.push_back({size_t(slot), offset, len});
                           },
                           {[this](std::string_view e, float x, float y, float v) {
                                // The event name arrives as a view, so it is copied to outlive the
                                // call.
                                sounds.push_back({std::string(e), x, y, v});
                            },
                            [this] { ++kicks; }, [this] { ++attacks; }}};
        return run_player_control(state, in, out);
    }

    // A frame in which the left button goes down, or comes up.
    ControlEvents press(int frame) {
        // The held level and the press counter change together, because the control is given both
        // through the window.
        window.left_held = true;
        ++window.left_presses;
        return run(frame);
    }
    ControlEvents release(int frame) {
        window.left_held = false;
        ++window.left_releases;
        return run(frame);
    }

    // The words are stored unsigned; the cast lets a test compare with -1, as for a move to the
    // left or an unknown aim.
    int32_t word(uint32_t w) const { return int32_t(ctrl[w]); }
};

}  // namespace kr::test
