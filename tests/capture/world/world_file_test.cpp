/*
 * Builds world files byte by byte in a scratch folder and checks how they are loaded, saved,
 * refused and set aside. The first tests call the chunk loader and writer directly, and the later
 * ones go through the start and exit steps, which also handle a ".state" text companion. In those,
 * the value returned by the load step is handed to the save step, so load must come first and both
 * must see the same World. Messages on standard output are compared as text, since they are how
 * the steps report a refusal.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../../scratch_folder.h"
#include "capture/clip_codec.h"
#include "capture/world_file.h"
#include "capture/world_save_steps.h"
#include "data/material_table.h"
#include "entities/material_conversion_hooks.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using kr::ChunkCells;

// Appends the bytes of v as they lie in memory, so the argument's type decides the field width.
// Callers cast where the width matters: int64_t(5) gives an 8-byte key, a plain 5 would give 4
// bytes and shift everything after it.
template <typename T>
void put(Bytes& b, T v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + sizeof v);
}

// The 16 bytes both versions start with: 8 of magic without the terminating zero, the world seed,
// then the chunk count. The count is not checked against what follows, so tests can make files
// that end early.
Bytes header(const char* magic, int32_t check, int32_t count) {
    Bytes b(magic, magic + 8);
    put(b, check);
    put(b, count);
    return b;
}

// Neighbouring cells differ and the pattern repeats every seven, so a shifted or swapped chunk
// compares unequal. With first = 200 the cells run 200 to 206, then 200 again.
std::vector<int32_t> chunk_of_words(int32_t first) {
    std::vector<int32_t> c(kr::kChunkCellCount);
    for (int i = 0; i < kr::kChunkCellCount; ++i) c[size_t(i)] = first + i % 7;
    return c;
}

// A version 1 record has no size field: 8 bytes of key and 4096 cells of 4 bytes, 16392 bytes in
// all.
void put_raw_chunk(Bytes& b, int64_t key, const std::vector<int32_t>& cells) {
    put(b, key);
    const auto* p = reinterpret_cast<const uint8_t*>(cells.data());
    b.insert(b.end(), p, p + cells.size() * 4);
}

// A version 1 file of `count` chunks with keys 1, 2, ...
Bytes version1(int32_t check, int32_t count) {
    Bytes b = header("KRWORLD1", check, count);
    for (int32_t k = 1; k <= count; ++k) put_raw_chunk(b, k, chunk_of_words(k * 100));
    return b;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete before a test loads it.
void write_file(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
void write_text(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The state the engine steps fill and save. Material ids follow the order of the XML, air 0, sand
// 1, water 2, which is why a sand to water conversion is expected as the pair (1, 2).
struct World {
    kr::MaterialTable materials;
    kr::MaterialConversions conversions;
    std::map<std::string, std::string> globals;
    ChunkCells chunks;
    World() {
        materials.load(R"(<Materials>
            <CellData name="air" cell_type="gas"/>
            <CellData name="sand" cell_type="liquid"/>
            <CellData name="water" cell_type="liquid"/>
        </Materials>)");
    }
    // Changes made through the targets reach this World's own members, so a test can call it anew
    // for load and save and edit the maps in between.
    kr::WorldSaveTargets targets() { return {chunks, materials, conversions, &globals}; }
};

class WorldFile : public testing::Test {
protected:
    kr::test::ScratchFolder scratch{"kr_world_file"};
    std::string at(const std::string& name) const { return (scratch.path() / name).string(); }
};

TEST_F(WorldFile, AVersion1FileLoadsItsRawChunksAndTheWriterWritesVersion2) {
    write_file(at("w1.bin"), version1(7, 2));
    ChunkCells chunks;
    ASSERT_TRUE(kr::load_world_file(chunks, at("w1.bin"), 7));
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[2], chunk_of_words(200));

    ASSERT_TRUE(kr::save_world_file(chunks, at("w2.bin"), 7));
    EXPECT_EQ(read_text(at("w2.bin")).substr(0, 8), "KRWORLD2");
    ChunkCells again;
    ASSERT_TRUE(kr::load_world_file(again, at("w2.bin"), 7));
    EXPECT_EQ(again, chunks);
    // The writer fills a ".new" file first; none may remain after a successful save.
    EXPECT_FALSE(fs::exists(at("w2.bin.new")));
}

// The accepted sizes are 1 to 1048576. Both sides of the upper limit are tried, and the reason
// text tells a size refused by the range check from one that got as far as decompression.
TEST_F(WorldFile, ChunkSizesOutsideTheRangeStopTheLoad) {
    struct Case {
        uint32_t n;
        const char* reason;
    };
    const Case cases[] = {{0, "size 0 out of range"},
                          {1048577, "size 1048577 out of range"},
                          {1048576, "does not decompress"}};  // read whole, then refused by the codec
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        Bytes b = header("KRWORLD2", 7, 1);
        put(b, int64_t(5));
        put(b, c.n);
        // The promised number of bytes is really present, so the load cannot fail merely because
        // the file ends early.
        b.resize(b.size() + c.n, 0);
        write_file(at("n.bin"), b);
        ChunkCells chunks;
        std::string reason;
        EXPECT_FALSE(kr::load_world_file(chunks, at("n.bin"), 7, &reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_TRUE(chunks.empty());
    }
}

TEST_F(WorldFile, CountsAndRepeatedLoads) {
    write_file(at("zero.bin"), header("KRWORLD2", 7, 0));
    ChunkCells chunks;
    EXPECT_TRUE(kr::load_world_file(chunks, at("zero.bin"), 7));
    EXPECT_TRUE(chunks.empty());

    write_file(at("two.bin"), version1(7, 2));
    ASSERT_TRUE(kr::load_world_file(chunks, at("two.bin"), 7));
    // Marks a loaded cell; the file holds 100 there, the first word of chunk 1, so finding 100
    // again proves the overwrite.
    chunks[1][0] = 99;
    ASSERT_TRUE(kr::load_world_file(chunks, at("two.bin"), 7));
    EXPECT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[1][0], 100);  // the second load replaced the chunk

    // A truncated file keeps the chunks read before the cut.
    Bytes cut = version1(7, 3);
    // The cut falls inside the third record, leaving 16382 of its 16392 bytes. Two chunks are
    // whole, and the message counts from zero, hence "chunk 2 of 3".
    cut.resize(cut.size() - 10);
    write_file(at("cut.bin"), cut);
    ChunkCells partial;
    std::string reason;
    EXPECT_FALSE(kr::load_world_file(partial, at("cut.bin"), 7, &reason));
    EXPECT_EQ(partial.size(), 2u);
    EXPECT_EQ(reason, "chunk 2 of 3: cut short");
}

// Negative coordinates must not round towards zero into chunk 0. The key has all 64 bits set,
// which is -1 when read as signed, and it has to survive the file along with a negative seed.
TEST_F(WorldFile, TheCellAtMinusOneMinusOneIsTheLastWordOfChunkKeyMinusOne) {
    kr::WorldStore store;
    kr::store_world_cell(store, -1, -1, 42);
    ASSERT_EQ(store.chunks.size(), 1u);
    const auto& [key, cells] = *store.chunks.begin();
    EXPECT_EQ(key, ~uint64_t(0));
    EXPECT_EQ(cells[4095], 42);
    // Cells of a new chunk that were never stored hold a marker, not material 0, so they stay
    // distinct from stored air.
    EXPECT_EQ(cells[4094], kr::kNoStoredCell);
    ASSERT_TRUE(kr::save_world_file(store.chunks, at("m.bin"), -3));
    ChunkCells back;
    ASSERT_TRUE(kr::load_world_file(back, at("m.bin"), -3));
    EXPECT_EQ(back, store.chunks);
}

// A global's value is all that follows the second tab, so "v\tw" keeps its tab. The lines handed
// back are a conversion without a target, one naming a material absent from the table, and an
// unknown kind of line.
TEST_F(WorldFile, CompanionLinesAreTakenOrKeptInOrder) {
    World w;
    const auto kept = kr::read_world_state(
        "conv\tsand\twater\n"
        "global\tk\tv\tw\n"
        "conv\tsand\n"
        "conv\tsand\tgold\n"
        "note\n"
        "global\tkey\ttwo\n",
        w.targets());
    ASSERT_EQ(w.conversions.pending.size(), 1u);
    EXPECT_EQ(w.conversions.pending[0], std::make_pair(1, 2));
    EXPECT_TRUE(w.conversions.changed);
    EXPECT_EQ(w.globals["k"], "v\tw");
    EXPECT_EQ(kept, (std::vector<std::string>{"conv\tsand", "conv\tsand\tgold", "note"}));

    // None of these three can be written as one line and read back the same: a line feed would
    // split the entry, and a tab in the key would end the key early. The writer leaves them out.
    w.globals["line\nfeed"] = "x";
    w.globals["value"] = "a\nb";
    w.globals["tab\tkey"] = "y";
    EXPECT_EQ(kr::world_state_text(w.targets(), kept),
              "conv\tsand\twater\n"
              "global\tk\tv\tw\n"
              "global\tkey\ttwo\n"
              "conv\tsand\nconv\tsand\tgold\nnote\n");
}

// The whole round through the two engine steps.
TEST_F(WorldFile, StepsKeepAnotherSeedsFilesAsideAndLoseNothing) {
    const Bytes foreign = version1(5, 2);
    write_file(at("w.bin"), foreign);
    write_text(at("w.bin.state"), "global\tk\tforeign\n");
    World w;
    testing::internal::CaptureStdout();
    const kr::WorldSave save = kr::load_world_at_start(at("w.bin"), 7, w.targets());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "world file " + at("w.bin") + " not loaded: written under another world seed (5)\n");
    EXPECT_TRUE(w.chunks.empty());
    EXPECT_TRUE(w.globals.empty());  // the other world's companion stays unread

    // Gives the exit step one chunk to write, so the old file has to be moved before its name is
    // used again.
    w.chunks[9] = chunk_of_words(1);
    testing::internal::CaptureStdout();
    kr::save_world_at_exit(save, 7, w.targets());
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "world file " + at("w.bin") + " kept as " + at("w.bin.refused") + "\n" + "world file " +
                       at("w.bin.state") + " kept as " + at("w.bin.state.refused") + "\n" + "saving 1 tiles to " +
                       at("w.bin") + ": ok\n");
    EXPECT_EQ(read_text(at("w.bin.refused")), std::string(foreign.begin(), foreign.end()));
    EXPECT_EQ(read_text(at("w.bin.state.refused")), "global\tk\tforeign\n");
    // The new companion is empty because this world has no conversions or globals; the foreign
    // global did not leak into it.
    EXPECT_EQ(read_text(at("w.bin.state")), "");

    // A second refusal takes the next free name.
    World other;
    testing::internal::CaptureStdout();
    // The file now carries seed 7, so loading under 8 refuses it. The name "w.bin.refused" is
    // taken, and the first foreign file must not be overwritten.
    const kr::WorldSave again = kr::load_world_at_start(at("w.bin"), 8, other.targets());
    kr::save_world_at_exit(again, 8, other.targets());
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("kept as " + at("w.bin.refused.2")), std::string::npos) << out;
}

// There is no world file here, only a companion, and it is still read. On saving, the lines not
// taken follow the current conversions and globals, so the gold line moves behind both globals.
TEST_F(WorldFile, StepsWriteBackTheCompanionLinesTheyCouldNotTake) {
    World w;
    write_text(at("w.bin.state"), "conv\tsand\twater\nconv\tsand\tgold\nglobal\ta\t1\nmystery\n");
    testing::internal::CaptureStdout();
    const kr::WorldSave save = kr::load_world_at_start(at("w.bin"), 7, w.targets());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "world state: 1 material conversions, 1 globals\nworld state: 2 lines not taken, kept\n");
    w.globals["b"] = "2";
    testing::internal::CaptureStdout();
    kr::save_world_at_exit(save, 7, w.targets());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "saving 0 tiles to " + at("w.bin") + ": ok\n");
    EXPECT_EQ(read_text(at("w.bin.state")),
              "conv\tsand\twater\nglobal\ta\t1\nglobal\tb\t2\nconv\tsand\tgold\nmystery\n");
}

// Opening a fifo for reading normally blocks until a writer appears, so the type has to be checked
// before the open. Unlike a file with a foreign seed, these paths are not renamed: the save is
// refused too, and no companion is written.
TEST_F(WorldFile, AFifoIsRefusedAtOnceAndNeverWritten) {
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    fs::create_directory(at("dir"));
    fs::create_symlink(at("nowhere"), at("dangling"));
    for (const char* name : {"fifo", "dir", "dangling"}) {
        SCOPED_TRACE(name);
        World w;
        testing::internal::CaptureStdout();
        const kr::WorldSave save = kr::load_world_at_start(at(name), 7, w.targets());
        kr::save_world_at_exit(save, 7, w.targets());
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "world file " + at(name) + " not loaded: not a regular file\n" + "world file " + at(name) +
                      " not saved: not a regular file\n");
        EXPECT_FALSE(fs::exists(at(std::string(name) + ".state")));
    }
    EXPECT_TRUE(fs::is_fifo(at("fifo")));
    // Checks the link itself, which a save by renaming would have replaced with a regular file.
    EXPECT_TRUE(fs::is_symlink(at("dangling")));
}

TEST_F(WorldFile, AFailedSaveLeavesTheOldFile) {
    write_file(at("w.bin"), version1(7, 1));
    fs::create_directory(at("w.bin.new"));  // the temporary cannot be made
    World w;
    testing::internal::CaptureStdout();
    const kr::WorldSave save = kr::load_world_at_start(at("w.bin"), 7, w.targets());
    // One chunk came from the file and this is the second, hence "saving 2 tiles" in the failure
    // message.
    w.chunks[77] = chunk_of_words(3);
    kr::save_world_at_exit(save, 7, w.targets());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("saving 2 tiles to " + at("w.bin") + ": failed\n"), std::string::npos) << out;
    const Bytes old = version1(7, 1);
    EXPECT_EQ(read_text(at("w.bin")), std::string(old.begin(), old.end()));
}

}  // namespace
