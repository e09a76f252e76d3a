/*
 * Exercises the command ring and the event list on blocks in ordinary memory, with one thread
 * acting as both engine and host. Commands are pushed at write_count and taken at read_count; both
 * counters run freely, their difference is the number pending, and each modulo the ring size picks
 * the slot. The event list goes the other way as text, one path to a line, written by the list
 * writer, closed with finish and split again by the parser.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "audio/audio_event_list.h"
#include "audio/audio_ring.h"

namespace kr {
namespace {

// The block holds an event list of more than 131000 bytes, so it is kept on the heap and not on
// the stack.
std::unique_ptr<AudioBlock> fresh_block() {
    auto block = std::make_unique<AudioBlock>();
    audio_block_init(*block);
    return block;
}

bool push(AudioBlock& b, std::uint32_t type, std::int32_t id = 0, std::string_view text = {}) {
    return audio_ring_push(b, type, id, 1, 2, 3, 0.5f, text);
}

TEST(AudioRing, FreshBlockIsStampedAndStarting) {
    auto b = fresh_block();
    EXPECT_TRUE(audio_block_magic_ok(*b));
    EXPECT_EQ(std::string(b->magic, 4), "KRAU");
    EXPECT_EQ(audio_status(*b), AudioStatus::Starting);
    EXPECT_EQ(audio_pending(*b), 0u);
}

// Since the counters are not reduced to slot numbers, a full ring (difference 1024) differs from
// an empty one (0) and no slot is given up. The refused push leaves write_count at 1024.
TEST(AudioRing, AcceptsUpToTheRingSizeThenRefuses) {
    auto b = fresh_block();
    for (std::uint32_t i = 0; i < 1023; ++i) ASSERT_TRUE(push(*b, 1, static_cast<std::int32_t>(i)));
    EXPECT_EQ(audio_pending(*b), 1023u);
    EXPECT_TRUE(push(*b, 1, 1023));
    EXPECT_FALSE(push(*b, 1, 1024));
    EXPECT_EQ(b->write_count, 1024u);

    AudioCommand c;
    ASSERT_TRUE(audio_ring_take(*b, c));
    EXPECT_EQ(c.id, 0);
    // The one take has freed slot 0, and this record lands there because 1024 % 1024 is 0. It must
    // still come out last, after ids 1 to 1023.
    EXPECT_TRUE(push(*b, 1, 1024));
    for (std::int32_t want = 1; want <= 1024; ++want) {
        ASSERT_TRUE(audio_ring_take(*b, c));
        EXPECT_EQ(c.id, want);
    }
    EXPECT_FALSE(audio_ring_take(*b, c));
}

TEST(AudioRing, CountersWrapAtTwoToThe32) {
    auto b = fresh_block();
    // Count 4294967295 falls in slot 1023 and the next count, 0, in slot 0. The slots stay
    // consecutive over the wrap because 1024 divides 2^32.
    b->write_count = b->read_count = 4294967295u;
    ASSERT_TRUE(push(*b, 3, 7));
    ASSERT_TRUE(push(*b, 4, 8));
    EXPECT_EQ(b->commands[1023].id, 7);
    EXPECT_EQ(b->commands[0].id, 8);
    EXPECT_EQ(b->write_count, 1u);

    AudioCommand c;
    ASSERT_TRUE(audio_ring_take(*b, c));
    EXPECT_EQ(c.type, 3u);
    ASSERT_TRUE(audio_ring_take(*b, c));
    EXPECT_EQ(c.type, 4u);
    EXPECT_EQ(b->read_count, 1u);
    EXPECT_FALSE(audio_ring_take(*b, c));
}

TEST(AudioRing, RecordFieldsAndTextCut) {
    auto b = fresh_block();
    std::string long_text(130, 'a');
    // Index 118 is the last character that survives the cut to 119, so a cut one short would lose
    // the z and show up.
    long_text[118] = 'z';
    ASSERT_TRUE(audio_ring_push(*b, 2, -5, 1.5f, -2.5f, 3.0f, 0.25f, long_text));
    AudioCommand c;
    ASSERT_TRUE(audio_ring_take(*b, c));
    EXPECT_EQ(c.type, 2u);
    EXPECT_EQ(c.id, -5);
    EXPECT_EQ(c.x, 1.5f);
    EXPECT_EQ(c.y, -2.5f);
    EXPECT_EQ(c.z, 3.0f);
    EXPECT_EQ(c.value, 0.25f);
    EXPECT_EQ(std::string(c.text), long_text.substr(0, 119));
}

TEST(AudioRing, TakenCopyIsTerminatedWhateverTheProducerWrote) {
    auto b = fresh_block();
    ASSERT_TRUE(push(*b, 99));
    // Overwrites the whole field, its NUL included. The take must end its own copy, which costs
    // the last of the 120 characters.
    std::memset(b->commands[0].text, 'x', sizeof b->commands[0].text);
    AudioCommand c;
    ASSERT_TRUE(audio_ring_take(*b, c));
    EXPECT_EQ(c.type, 99u);
    EXPECT_EQ(std::strlen(c.text), 119u);
}

TEST(AudioRing, CountersOutOfStepBreakTheRing) {
    struct Case {
        std::uint32_t written, taken;
        bool broken;
    };
    // A ring is broken when written minus taken, in unsigned 32-bit arithmetic, exceeds 1024. So 0
    // - 1 gives 4294967295 and is broken, 1023 - 4294967295 wraps to 1024 and is merely full, and
    // 1024 - 4294967295 gives 1025 and is broken.
    for (const Case& k : {Case{1024, 0, false}, Case{1025, 0, true}, Case{0x80000000u, 0, true}, Case{0, 1, true},
                          Case{1023, 4294967295u, false}, Case{1024, 4294967295u, true}}) {
        SCOPED_TRACE(std::to_string(k.written) + " written, " + std::to_string(k.taken) + " taken");
        auto b = fresh_block();
        b->write_count = k.written;
        b->read_count = k.taken;
        EXPECT_EQ(audio_ring_broken(*b), k.broken);
        AudioCommand c;
        EXPECT_EQ(audio_ring_take(*b, c), !k.broken);
        // A broken ring is not touched: the host reports it as found.
        EXPECT_EQ(b->read_count, k.broken ? k.taken : k.taken + 1);
    }
}

TEST(AudioRing, FailureTextIsCutAndSetsFailed) {
    auto b = fresh_block();
    audio_report_failure(*b, std::string(300, 'e'));
    EXPECT_EQ(audio_status(*b), AudioStatus::Failed);
    EXPECT_EQ(audio_error_text(*b), std::string(255, 'e'));
}

// The slot is the low twelve bits of the id, so ids 4096 apart share one, and negative ids still
// land within 0 to 4095.
TEST(AudioRing, InstanceSlots) {
    EXPECT_EQ(instance_slot(1), 1u);
    EXPECT_EQ(instance_slot(4095), 4095u);
    EXPECT_EQ(instance_slot(4096), 0u);
    EXPECT_EQ(instance_slot(8192), 0u);
    EXPECT_EQ(instance_slot(4095999), 4095999u & 4095u);
    EXPECT_EQ(instance_slot(-1), 4095u);
    EXPECT_EQ(instance_slot(INT32_MIN), 0u);
}

TEST(AudioEventList, WritesLinesAndParsesThemBack) {
    auto b = fresh_block();
    AudioEventListWriter w(*b);
    EXPECT_TRUE(w.append("event:/a"));
    // An empty path is not skipped: it becomes an empty line and comes back as an empty string.
    EXPECT_TRUE(w.append(""));
    EXPECT_TRUE(w.append("event:/b/c"));
    w.finish();
    EXPECT_STREQ(b->event_list, "event:/a\n\nevent:/b/c\n");
    EXPECT_EQ(parse_audio_event_list(*b), (std::vector<std::string>{"event:/a", "", "event:/b/c"}));
}

TEST(AudioEventList, ParserIgnoresTextAfterTheLastLineFeed) {
    auto b = fresh_block();
    // Only a line feed completes a path, so "two" counts as unfinished and is dropped.
    std::strcpy(b->event_list, "one\ntwo");
    EXPECT_EQ(parse_audio_event_list(*b), std::vector<std::string>{"one"});
    // No NUL anywhere: the parser stays inside the field.
    std::memset(b->event_list, 'q', sizeof b->event_list);
    b->event_list[10] = '\n';
    EXPECT_EQ(parse_audio_event_list(*b), std::vector<std::string>{std::string(10, 'q')});
}

TEST(AudioEventList, OverflowKeepsWholeLinesAndLaterShortPaths) {
    auto b = fresh_block();
    AudioEventListWriter w(*b);
    std::string path(999, 'p');
    int appended = 0;
    while (w.append(path)) ++appended;
    EXPECT_EQ(appended, 131);  // 131 x 1000 + 2 would reach the field's size
    // A refused append leaves the earlier lines whole and does not close the list, so a path that
    // needs just 13 bytes with its line feed still fits.
    EXPECT_TRUE(w.append("event:/short"));
    w.finish();
    // The search is bounded by the field, so a missing NUL would give the full size and fail the
    // next check instead of reading on.
    std::size_t length = strnlen(b->event_list, kAudioEventListSize);
    EXPECT_LT(length, kAudioEventListSize);
    EXPECT_EQ(b->event_list[length - 1], '\n');
    auto paths = parse_audio_event_list(*b);
    ASSERT_EQ(paths.size(), 132u);
    EXPECT_EQ(paths.front(), path);
    EXPECT_EQ(paths.back(), "event:/short");
}

}  // namespace
}  // namespace kr
