#pragma once
// EntityWorld: a CellWorld whose GPU entity table is in use. The test uploads
// records, sprite instances and atlas words, sets control words, runs ticks
// with the slot count set and reads records and device buffers back.
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "cell_world_fixture.h"
#include "entities/entity_const_table.h"
#include "entities/entity_state.h"
#include "entities/sprite_frames.h"
#include "gpu/ctrl_record.h"
#include "gpu/fx_gates.h"

namespace kr::test {

class EntityWorld : public CellWorld {
public:
    explicit EntityWorld(std::string_view materials_xml) : CellWorld(materials_xml) {
        const std::vector<uint32_t> consts = build_entity_const_table(table);
        g.upload_whole(g.entConst, consts.data(), consts.size() * 4);
        set_ctrl_float(kCtrlGravityScale, 1.0f);
    }

    // The records into slots 0 to n - 1; n becomes the slot count of the
    // recording (inputs.entity_slots) and of the kernels (control word 3).
    void upload_records(std::span<const EntityState> records) {
        g.upload_whole(g.ents, records.data(), records.size_bytes());
        inputs.entity_slots = uint32_t(records.size());
        set_ctrl(kCtrlEntitySlots, uint32_t(records.size()));
    }
    void upload_instances(std::span<const uint32_t> words) {
        g.upload_whole(g.entInst, words.data(), words.size_bytes());
    }
    void upload_atlas(std::span<const uint32_t> words) { g.upload_whole(g.entTex, words.data(), words.size_bytes()); }
    // The instances packed as the engine packs them, and the atlas; they
    // become PC::ent_count. Returns the packed words.
    std::vector<uint32_t> upload_sprites(std::span<const SpriteInstance> list, std::span<const uint32_t> atlas) {
        std::vector<uint32_t> words;
        for (const SpriteInstance& s : list) pack_body_image(s, words);
        upload_instances(words);
        upload_atlas(atlas);
        pc.ent_count = int32_t(list.size());
        return words;
    }
    // ents_prev's record of a slot in work63 (8 words from slot x 8: the
    // previous a.x and a.y first, word 7 set once seen): at (x, y) before this tick.
    void set_previous_position(int slot, float x, float y) {
        const float xy[2] = {x, y};
        const uint32_t seen = 1;
        g.upload(g.work63, uint64_t(slot) * 32, xy, 8);
        g.upload(g.work63, uint64_t(slot) * 32 + 28, &seen, 4);
    }

    // One frame without a tick at the current tick (PC::frame): what every
    // frame records (the sprite layers and the sprites among it), no cell or
    // entity step.
    void run_frame() {
        pc.frame = tick;
        g.one_shot([&](VkCommandBuffer) {
            VulkanCommandSink vk(g, SetRole::simulation);
            BatchSink sink(vk);
            record_simulation(sink, g, pc, frame_inputs(false), frame);
        });
    }

    // The entity passes of whole ticks as the simulation records them
    // (ents_prev, entities with the creature attacks, displace, vines) and nothing else: for tests whose
    // cells stand still, which would otherwise spend most of their time in
    // the movement and reaction passes. Tick 0 clears work63 as the
    // simulation does.
    void run_entity_ticks(int n, int batch = 100) {
        submit_batches(n, batch, [&](CommandSink& sink) {
            if (tick == 0) {
                sink.barrier(BarrierKind::before_transfer);
                sink.fill(g.work63, 0, VK_WHOLE_SIZE, 0);
                sink.barrier(BarrierKind::after_transfer);
            }
            pc.frame = tick;
            const GroupCount per_slot = record_groups(inputs.entity_slots);
            PassRecorder rec(sink);
            rec.pass(KernelId::ents_prev, pc, per_slot);
            record_entity_moves(rec, pc, inputs.entity_slots);
            rec.pass(KernelId::displace, pc, {inputs.rigid_count + inputs.entity_slots});
            rec.pass(KernelId::vines, pc, per_slot);
        });
    }

    // Slot 0 as the player: control word 5 set.
    void set_player_present(bool on) { set_ctrl(kCtrlPlayerPresent, on ? 1u : 0u); }

    // The mapped control block, written and read directly.
    void set_ctrl(uint32_t word, uint32_t value) { ctrl()[word] = value; }
    void set_ctrl_float(uint32_t word, float value) { std::memcpy(&ctrl()[word], &value, 4); }
    uint32_t ctrl_word(uint32_t word) { return ctrl()[word]; }
    float ctrl_float(uint32_t word) {
        float v;
        std::memcpy(&v, &ctrl()[word], 4);
        return v;
    }

    // The records of the slots in use, from the device.
    std::vector<EntityState> read_records() {
        std::vector<EntityState> out(inputs.entity_slots);
        const std::vector<uint32_t> words = read_words(g.ents, out.size() * sizeof(EntityState) / 4);
        std::memcpy(static_cast<void*>(out.data()), words.data(), out.size() * sizeof(EntityState));
        return out;
    }
    // `count` words of a device buffer from word `first`, through cellsRead.
    std::vector<uint32_t> read_words(GpuBuffer& src, size_t count, uint64_t first = 0) {
        if (count * 4 > g.cellsRead.size) throw std::invalid_argument("EntityWorld: read_words past cellsRead");
        std::vector<uint32_t> out(count);
        if (count == 0) return out;
        g.copy_now(src, first * 4, g.cellsRead, 0, count * 4);
        VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE, nullptr, g.cellsRead.mem, 0, VK_WHOLE_SIZE};
        vkInvalidateMappedMemoryRanges(g.dev, 1, &range);
        std::memcpy(out.data(), mapped.cellsReadPtr, count * 4);
        return out;
    }

    // Whether the gate of an effect kernel is open in either tick's set.
    bool fx_gate_open(FxGate kind) {
        const std::vector<uint32_t> w = read_words(g.work63, 2 * kFxGatesPerSet * kFxGateWords, kWork63FxGatesWord);
        return w[uint32_t(kind) * kFxGateWords] != 0 || w[(kFxGatesPerSet + uint32_t(kind)) * kFxGateWords] != 0;
    }

private:
    uint32_t* ctrl() { return static_cast<uint32_t*>(mapped.ctrlPtr); }
};

}  // namespace kr::test
