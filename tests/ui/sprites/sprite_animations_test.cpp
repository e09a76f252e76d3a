// The sprite animations: a file's animations and events as the table keeps
// them, the animation blocks a slot's sprite records get for looping and
// one-shot requests, and the events played at once or queued for their tick.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <optional>

#include "behaviours/entity_slot_uploads.h"
#include "behaviours/gpu_slots_fixture.h"
#include "entities/entity_test_support.h"
#include "data/xml.h"
#include "entities/sprite_frames.h"
#include "ui/sprite_animations.h"

namespace kr::test {
namespace {

// Exercises animation parsing, playback and events with small made-up sprite files. The first test
// parses a table straight from XML; the others use AnimationFixture, which puts a creature with
// two sprite records on a slot and finds the resulting uploads in pending. play asks for an
// animation at a tick, and block then finds the four words last written for one record. The slot's
// end_tick and looping carry state from one request to the next, so the order and the ticks of the
// requests matter.
std::string rect(const std::string& name, const std::string& attrs, const std::string& events = "") {
    return "<RectAnimation name=\"" + name + "\" " + attrs + ">" + events + "</RectAnimation>";
}

TEST(SpriteAnimations, TheTableReadsFrameCountsWaitsAndEvents) {
    const SpriteAnimationTable t = sprite_animations_of(*parse_xml(
        "<Sprite>" + rect("c0", "frame_count=\"0\"") + rect("c1", "frame_count=\"1\"") + rect("c", "") +
        rect("w0", "frame_wait=\"0\"") + rect("w001", "frame_wait=\"0.01\"") + rect("w01", "frame_wait=\"0.1\"") +
        rect("w025", "frame_wait=\"0.25\"") +
        rect("ev", "frame_count=\"3\"",
             R"(<Event name=""/><Event name="sprite_x"/><Event name="aNOEVENTb"/>)"
             R"(<Event frame="2" name="xsprite_y" check_physics_material="1" probability="0.5" max_distance="40"/>)"
             R"(<Event name="soft" check_physics_material="true"/>)") +
        rect("walk", "frame_count=\"2\"", R"(<Event name="old"/>)") +
        rect("walk", "frame_count=\"5\" frame_wait=\"0.25\"", R"(<Event name="new"/>)") + "<Other name=\"x\"/></Sprite>"));
    // A count of 0 and a missing count both become 1, so neither leaves an animation without
    // frames.
    for (const char* name : {"c0", "c1", "c"}) EXPECT_EQ(t.at(name).frame_count, 1) << name;
    // Seconds become ticks at 60 a second, with a floor of one: 0.25 gives 15, 0.1 gives 6, and
    // 0.01 is 0.6 of a tick but still gives 1. A missing wait gives the same 6 ticks as 0.1.
    for (const auto& [name, ticks] : std::map<std::string, int>{{"w0", 1}, {"w001", 1}, {"w01", 6}, {"w025", 15}, {"c", 6}})
        EXPECT_EQ(t.at(name).frame_wait, ticks) << name;
    const std::vector<SpriteAnimEvent>& ev = t.at("ev").events;
    // Five events go in and two come out. The empty name, the name starting with sprite_ and the
    // name holding NOEVENT are dropped; xsprite_y stays, because sprite_ counts only at the start.
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].name, "xsprite_y");
    EXPECT_EQ(ev[0].frame, 2);
    EXPECT_TRUE(ev[0].check_physics_material);
    EXPECT_FLOAT_EQ(ev[0].probability, 0.5f);
    EXPECT_FLOAT_EQ(ev[0].max_distance, 40);
    EXPECT_FALSE(ev[1].check_physics_material) << "only \"1\" checks the ground";
    // A repeated name keeps the last element whole: count, wait and events all come from the
    // second walk, and the first one's event is not merged in.
    const SpriteAnimation& walk = t.at("walk");
    EXPECT_EQ(walk.frame_count, 5);
    EXPECT_EQ(walk.frame_wait, 15);
    ASSERT_EQ(walk.events.size(), 1u);
    EXPECT_EQ(walk.events[0].name, "new");
    EXPECT_EQ(t.count("x"), 0u);
}

// A creature of a 2 x 2 sprite with stand, attack (4 frames of 6 ticks, events at frames 0 and 3), walk and
// jump, and a second part whose sprite has stand and walk only.
std::map<std::string, std::string> creature_files() {
    // The ticks expected below rest on these waits: walk's 0.05 is 3 ticks a frame, while attack
    // and jump take the default 6. The broken file stops inside a tag, so it cannot parse.
    return {
        {"data/broken.xml", "<Sprite><RectAnimation name=\"walk\""},
        {"data/c.png", png_file(8, 8, std::vector<uint32_t>(64, 0xff102030u))},
        {"data/c.xml",
         "<Sprite filename=\"data/c.png\" default_animation=\"stand\">" +
             rect("stand", R"(pos_x="0" pos_y="0" frame_width="2" frame_height="2")") +
             rect("attack", R"(pos_x="0" pos_y="2" frame_count="4" frame_width="2" frame_height="2")",
                  R"(<Event frame="0" name="swing"/><Event frame="3" name="hit"/>)") +
             rect("walk", R"(pos_x="0" pos_y="4" frame_count="2" frame_width="2" frame_height="2" frame_wait="0.05")") +
             rect("jump", R"(pos_x="0" pos_y="6" frame_count="3" frame_width="2" frame_height="1")") + "</Sprite>"},
        {"data/part.xml", "<Sprite filename=\"data/c.png\">" +
                              rect("stand", R"(pos_x="0" pos_y="0" frame_width="1" frame_height="1")") +
                              rect("walk", R"(pos_x="0" pos_y="0" frame_count="2" frame_width="1" frame_height="1")") +
                              "</Sprite>"},
    };
}

struct AnimationFixture : SlotsFixture {
    AnimationFixture() : SlotsFixture(nullptr), wak(make_archive(creature_files())), animations(wak.get()) {
        table.wak = wak.get();
        for (GpuBuffer* b : {&g.entInst, &g.entTex}) {
            // A made-up non-null handle. The tests tell uploads apart by the address of the
            // GpuBuffer, not by this value.
            b->buf = reinterpret_cast<VkBuffer>(uintptr_t{1});
            b->size = 1 << 20;
        }
        // 1 << 18 words of 4 bytes are the 1 << 20 bytes given to the buffers above, so the two
        // limits agree.
        uploads.atlas_capacity_words = 1 << 18;
        // What the atlas holds at this point counts as already sent, so later uploads start behind
        // it.
        uploads.copied_atlas_words = table.atlas.size();
        add_entity(record_of_kind(EntityKind::player));  // slot 0, never animated here
        creature = add_entity(record_of_kind(EntityKind::walker));
        // add_sprite copies this slot into each record, so it has to be known before the two calls
        // below.
        slot = world.find_entity(creature)->gpu_slot;
        world.add_component(creature, "SpriteComponent", {{"image_file", "data/c.xml"}});
        main = add_sprite("data/c.xml");
        part = add_sprite("data/part.xml");
        // The callback captures this, so a fixture must stay where it was built and not be copied
        // or moved.
        animations.play_event = [this](int entity, int s, const SpriteAnimEvent& e) {
            played.push_back(std::to_string(entity) + "/" + std::to_string(s) + " " + e.name);
        };
        // Drops whatever the setup queued, so a test sees only the writes of its own requests.
        pending.clear();
    }
    // Returns the record's index in table.sprites, the number block needs to work out where that
    // record lies in the buffer.
    int add_sprite(const std::string& path) {
        SpriteInstance s;
        s.slot = slot;
        s.path = path;
        table.sprites.push_back(s);
        return int(table.sprites.size()) - 1;
    }
    bool play(const std::string& name, int now, bool looping) {
        return play_entity_animation(animations, slots, uploads, creature, slot, name, now, looping);
    }
    // The animation block last written for the record; nullopt when none was.
    std::optional<std::array<uint32_t, 4>> block(int record) const {
        std::optional<std::array<uint32_t, 4>> out;
        // Runs through the whole list without stopping at a match, so a later write to the same
        // record replaces an earlier one.
        for (const PendingUpload& p : pending)
            if (p.dst == &g.entInst && p.offset == (uint64_t(record) * kBodyImageWords + kSpriteAnimWord) * 4) {
                // The offset matched above is counted in words and multiplied by 4 for bytes. The
                // copy takes 16 bytes, so a matching upload must hold at least the four words.
                std::array<uint32_t, 4> w{};
                std::memcpy(w.data(), p.bytes.data(), sizeof(w));
                out = w;
            }
        return out;
    }

    // Declared before animations because members are built in this order and animations is given
    // the archive's pointer.
    std::unique_ptr<Wak> wak;
    SpriteAnimations animations;
    EntityUploads uploads;
    int creature = 0, slot = 0, main = 0, part = 0;
    std::vector<std::string> played;
};

TEST(SpriteAnimations, ALoopWaitsForTheOneShotAndAnUnchangedLoopWritesNothing) {
    AnimationFixture f;
    ASSERT_TRUE(f.play("attack", 100, false));
    const std::array<uint32_t, 4> attack = *f.block(f.main);
    // Word 1 packs the ticks per frame above the frame count, here 6 and 4. Word 3 packs the
    // frame's height above its width.
    EXPECT_EQ(attack[1], 6u << 16 | 4u);
    EXPECT_EQ(attack[2], 100u) << "a one-shot keeps its start tick";
    EXPECT_EQ(attack[3], 2u << 16 | 2u);
    // 100 + 4 frames of 6 ticks = 124. The loop below is refused up to tick 123 and accepted at
    // 124 itself.
    EXPECT_EQ(f.animations.slots[size_t(f.slot)].end_tick, 124);
    for (int now = 100; now < 124; ++now) EXPECT_FALSE(f.play("walk", now, true)) << now;
    f.pending.clear();
    ASSERT_TRUE(f.play("walk", 124, true));
    const std::array<uint32_t, 4> walk = *f.block(f.main);
    // ~124 is -125. The negative sign tells a loop from a one-shot, and complementing again gives
    // the start tick back.
    EXPECT_EQ(int32_t(walk[2]), -125) << "a loop stores the complement of its start";
    EXPECT_EQ(walk[1], 3u << 16 | 2u);
    EXPECT_NE(walk[0], attack[0]);
    ASSERT_TRUE(f.block(f.part)) << "the part shows its own walk";
    EXPECT_EQ((*f.block(f.part))[2], walk[2]);

    f.pending.clear();
    // True means that the loop is showing, not that something was uploaded, so a caller cannot
    // take it as a sign of a write.
    EXPECT_TRUE(f.play("walk", 130, true));
    EXPECT_TRUE(f.pending.empty()) << "the same loop again writes nothing";
    EXPECT_TRUE(f.play("attack", 130, false));
    // The attack begun at 130 is still running, yet the next one is taken: only loops wait for a
    // one-shot to end.
    EXPECT_TRUE(f.play("attack", 131, false));
    EXPECT_EQ((*f.block(f.main))[2], 131u) << "a one-shot always restarts";

    // An entity new on the slot starts afresh.
    const int other = f.world.create_entity("");
    f.world.add_component(other, "SpriteComponent", {{"image_file", "data/c.xml"}});
    // The attack begun at 131 runs to 155 and would refuse the creature a loop at 132. The slot's
    // state belongs to one entity, so the newcomer gets its walk and end_tick goes back to 0.
    EXPECT_TRUE(play_entity_animation(f.animations, f.slots, f.uploads, other, f.slot, "walk", 132, true));
    EXPECT_EQ(f.animations.slots[size_t(f.slot)].end_tick, 0);
}

TEST(SpriteAnimations, DashFallsBackToJumpOnTheMainRecordAndTheEmptyNameClearsEveryPart) {
    AnimationFixture f;
    ASSERT_TRUE(f.play("attack_dash", 50, false));
    EXPECT_EQ((*f.block(f.main))[3], 1u << 16 | 2u) << "the jump's 2 x 1 frames";
    EXPECT_EQ(*f.block(f.part), (std::array<uint32_t, 4>{})) << "the part has no attack_dash";
    // The jump has 3 frames of 6 ticks, so this is 50 + 18 = 68. The walk that follows gives both
    // records a block, so that the empty name has something to clear on each.
    const int end = f.animations.slots[size_t(f.slot)].end_tick;
    ASSERT_TRUE(f.play("walk", end, true));
    f.pending.clear();
    ASSERT_TRUE(f.play("", end + 1, true));
    EXPECT_EQ(*f.block(f.main), (std::array<uint32_t, 4>{}));
    EXPECT_EQ(*f.block(f.part), (std::array<uint32_t, 4>{}));
    EXPECT_EQ(f.animations.slots[size_t(f.slot)].end_tick, end);
    // If walk stayed here, asking for it again would count as an unchanged loop and leave the
    // cleared records blank. The end tick needs no reset, since it has already passed.
    EXPECT_EQ(f.animations.slots[size_t(f.slot)].looping, "");
    EXPECT_FALSE(f.play("fly", end + 2, false)) << "no such animation";
}

TEST(SpriteAnimations, RefusedRequestsWriteNothing) {
    AnimationFixture f;
    // The entity and the animation name are good, so only the slot can cause the refusal. Slot 0
    // is refused although the player's record sits there.
    for (int slot : {0, 4096, -1})
        EXPECT_FALSE(play_entity_animation(f.animations, f.slots, f.uploads, f.creature, slot, "walk", 10, true));
    const int bare = f.add_entity(record_of_kind(EntityKind::walker));
    EXPECT_FALSE(play_entity_animation(f.animations, f.slots, f.uploads, bare,
                                       f.world.find_entity(bare)->gpu_slot, "walk", 10, true))
        << "no sprite record";
    // An atlas that already passes entTex: nothing written, nothing sent.
    f.uploads.atlas_capacity_words = f.table.atlas.size() - 1;
    EXPECT_FALSE(f.play("attack", 10, false));
    EXPECT_TRUE(f.pending.empty());
    // A refused one-shot must not move the end tick, or loops would wait for an attack that never
    // showed.
    EXPECT_EQ(f.animations.slots[size_t(f.slot)].end_tick, 0);
}

TEST(SpriteAnimations, TheAtlasTailIsSentOnceAndAPartPastEntTexShowsItsStaticImage) {
    AnimationFixture f;
    ASSERT_TRUE(f.play("attack", 10, false));
    // The sizes are added up over the uploads, so the tail may go out in one piece or in several.
    size_t sent = 0;
    for (const PendingUpload& p : f.pending)
        if (p.dst == &f.g.entTex) sent += p.bytes.size() / 4;
    EXPECT_EQ(f.uploads.copied_atlas_words, f.table.atlas.size());
    EXPECT_EQ(sent + 1, f.table.atlas.size()) << "every word past the blank pixel, once";
    // The main record's walk fits (8 words); the part's 2 would pass the end.
    const size_t before = f.table.atlas.size();
    // Nine words are free: 2 frames of 2 x 2 take 8 and leave 1. The limit builds on the atlas as
    // the attack left it, so before must be taken after that request.
    f.uploads.atlas_capacity_words = before + 9;
    f.pending.clear();
    // The attack ended at 10 + 24 = 34, so at tick 100 the loop is not held back.
    ASSERT_TRUE(f.play("walk", 100, true));
    EXPECT_EQ(int32_t((*f.block(f.main))[2]), -101);
    EXPECT_EQ(*f.block(f.part), (std::array<uint32_t, 4>{}));
    sent = 0;
    for (const PendingUpload& p : f.pending)
        if (p.dst == &f.g.entTex) sent += p.bytes.size() / 4;
    EXPECT_EQ(sent, 8u) << "the main record's frames, not the part's";
    // The mark moves only by the 8 words sent. Counting words that never went out would make later
    // uploads skip them.
    EXPECT_EQ(f.uploads.copied_atlas_words, before + 8);
}

TEST(SpriteAnimations, EventsOfFrameZeroPlayAndLaterOnesWaitForTheirTick) {
    AnimationFixture f;
    // The due tick is counted from the world's frame number: hit sits on frame 3 at 6 ticks a
    // frame, so it falls at 1000 + 18.
    f.world.set_frame(1000);
    fire_animation_events(f.animations, f.world, f.creature, f.slot, "attack");
    EXPECT_EQ(f.played, std::vector<std::string>{std::to_string(f.creature) + "/" + std::to_string(f.slot) + " swing"});
    ASSERT_EQ(f.animations.queue.size(), 1u);
    EXPECT_EQ(f.animations.queue[0].due_tick, 1018);
    EXPECT_EQ(f.animations.queue[0].event.name, "hit");
    EXPECT_EQ(f.animations.queue[0].slot, f.slot);
    fire_animation_events(f.animations, f.world, f.creature, f.slot, "nothing");
    // The slot is the creature's, but the new entity has no SpriteComponent. The animation file is
    // found through the entity, so nothing plays or queues.
    fire_animation_events(f.animations, f.world, f.world.create_entity(""), f.slot, "attack");
    EXPECT_EQ(f.animations.queue.size(), 1u);
    EXPECT_EQ(f.played.size(), 1u);
}

TEST(SpriteAnimations, TheSpriteFileIsTheFirstEnabledXmlSprite) {
    AnimationFixture f;
    const int e = f.world.create_entity("");
    EXPECT_EQ(entity_sprite_xml(f.world, e), "");
    f.world.add_component(e, "SpriteComponent", {{"image_file", "a.png"}});
    // Passed over, as the name is the bare extension with nothing before it. The b.XML below is
    // passed over too, so the ending is matched by case.
    f.world.add_component(e, "SpriteComponent", {{"image_file", ".xml"}});
    const int off = f.world.add_component(e, "SpriteComponent", {{"image_file", "off.xml"}});
    f.world.set_component_enabled(off, false);
    f.world.add_component(e, "SpriteComponent", {{"image_file", "b.XML"}});
    f.world.add_component(e, "SpriteComponent", {{"image_file", "on.xml"}});
    EXPECT_EQ(entity_sprite_xml(f.world, e), "on.xml");
    EXPECT_TRUE(f.animations.table("data/broken.xml").empty()) << "a file that does not parse";
    // A missing file is an empty table, read once.
    EXPECT_TRUE(f.animations.table("data/none.xml").empty());
    const std::string later = "<Sprite><RectAnimation name=\"a\"/></Sprite>";
    // The file would now give one animation, so a table that is still empty shows that the first
    // read was kept. An override must be in place before the first lookup to have an effect.
    f.wak->set_override("data/none.xml", std::vector<uint8_t>(later.begin(), later.end()));
    EXPECT_TRUE(f.animations.table("data/none.xml").empty());
}

}  // namespace
}  // namespace kr::test
