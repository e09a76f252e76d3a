/*
 * Writes small archives and loose files into a scratch folder and checks how kr::Wak opens, finds
 * and reads them. Most tests build an archive with the writer, while header and record assemble
 * raw bytes for files that are cut short or make false claims. A read can be served by an override
 * held in memory, by the archive, or by a loose file on disk once set_loose_root has been called.
 * The archive must be written before a Wak is constructed on it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../scratch_folder.h"
#include "data/wak.h"
#include "wakpack/wak_writer.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string text(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

// A scratch folder per test: the archive at <dir>/game/data/data.wak.
class WakTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir / "game" / "data"); }

    void write_archive(const std::vector<kr::WakFile>& files) { kr::write_bytes_file(archive, kr::build_wak(files)); }
    void write_raw(const std::vector<uint8_t>& raw) { kr::write_bytes_file(archive, raw); }
    void write_loose(const std::string& rel, const std::string& content) {
        kr::write_bytes_file(dir / "game" / rel, bytes(content));
    }
    // Gives the message of a failed open, or an empty string on success, so good and bad archives
    // fit in one table. Only runtime_error is caught; another exception type fails the test.
    std::string open_error() {
        try {
            kr::Wak w(archive);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }

    // The order of these members matters: dir is taken from scratch and archive from dir, and
    // members are initialised in the order they are declared.
    kr::test::ScratchFolder scratch{"kr_wak"};
    fs::path dir = scratch.path();
    fs::path archive = dir / "game" / "data" / "data.wak";
};

// A header is four 32-bit words, 16 bytes, with the record count in the second. The count is not
// tied to the records that follow, so a test can claim more than it writes.
std::vector<uint8_t> header(uint32_t count) {
    std::vector<uint8_t> out;
    for (uint32_t w : {0u, count, 0u, 0u}) kr::append_u32(out, w);
    return out;
}

// A record is offset, size and path length, then the path bytes without a terminator. Nothing
// checks offset and size against the file, which lets a test point past its end.
void record(std::vector<uint8_t>& out, uint32_t offset, uint32_t size, const std::string& path) {
    kr::append_u32(out, offset);
    kr::append_u32(out, size);
    kr::append_u32(out, uint32_t(path.size()));
    out.insert(out.end(), path.begin(), path.end());
}

struct OpenCase {
    const char* name;
    std::function<std::vector<uint8_t>()> archive;
    const char* error;  // "" when the archive opens
};

TEST_F(WakTest, OpeningFaultsAndLimits) {
    // The five bytes of "data/" and 4091 letters make exactly 4096, the longest path that opens.
    // Some cases capture this string by reference, so it has to outlive the loop that runs them.
    const std::string long_path = "data/" + std::string(4091, 'a');  // 4096 bytes
    const OpenCase cases[] = {
        {"count 0", [] { return header(0); }, ""},
        {"path of 4096 bytes",
         [&] {
             auto a = header(1);
             record(a, 0, 0, long_path);
             return a;
         },
         ""},
        {"path of 4097 bytes",
         [&] {
             auto a = header(1);
             record(a, 0, 0, long_path + "x");
             return a;
         },
         "wak: corrupt path length"},
        {"15-byte header",
         [] {
             auto a = header(0);
             a.pop_back();
             return a;
         },
         "wak: truncated header/TOC"},
        {"record cut in its words",
         [] {
             auto a = header(1);
             kr::append_u32(a, 0);
             kr::append_u32(a, 0);
             kr::append_u32(a, 0);
             // Takes one byte off the third word, leaving 11 of the 12 bytes a record needs before
             // its path.
             a.resize(a.size() - 1);
             return a;
         },
         "wak: truncated header/TOC"},
        {"short path",
         [] {
             auto a = header(1);
             kr::append_u32(a, 0);
             kr::append_u32(a, 0);
             // Claims a path of 10 bytes, but only two follow.
             kr::append_u32(a, 10);
             a.push_back('d');
             a.push_back('a');
             return a;
         },
         "wak: truncated path"},
        {"count beyond the file",
         [] {
             // A huge count has to end in the ordinary truncation error. A failed allocation sized
             // by the count would throw another type, which open_error does not catch.
             auto a = header(0xfffffff0u);
             record(a, 0, 0, "data/x");
             return a;
         },
         "wak: truncated header/TOC"},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        write_raw(c.archive());
        EXPECT_EQ(open_error(), c.error);
    }
    fs::remove(archive);
    EXPECT_EQ(open_error(), "cannot open " + archive.string());
}

TEST_F(WakTest, EmptyArchiveFindsNothing) {
    write_raw(header(0));
    kr::Wak w(archive);
    // The buffer starts with content to show that a read which finds nothing returns false and
    // leaves it as it was.
    std::vector<uint8_t> out = bytes("kept");
    EXPECT_TRUE(w.entries.empty());
    EXPECT_EQ(w.find_entry("data/x.xml"), nullptr);
    EXPECT_FALSE(w.read("data/x.xml", out));
    EXPECT_EQ(text(out), "kept");
    EXPECT_FALSE(w.exists("data/x.xml"));
}

TEST_F(WakTest, ArchiveLookupsAndReads) {
    write_archive({{"Data/Foo.XML", bytes("foo")},
                   {"data/dup.txt", bytes("first")},
                   {"data/dup.txt", bytes("second")},
                   {"data/empty.bin", {}}});
    kr::Wak w(archive);
    std::vector<uint8_t> out;
    for (const char* p : {"data/foo.xml", "Data/Foo.XML", "DATA/FOO.xml"}) {
        SCOPED_TRACE(p);
        ASSERT_TRUE(w.read(p, out));
        EXPECT_EQ(text(out), "foo");
        EXPECT_TRUE(w.exists(p));
    }
    ASSERT_TRUE(w.read("data/dup.txt", out));
    // Of two entries with the same path the first wins, though both stay in entries.
    EXPECT_EQ(text(out), "first");
    EXPECT_EQ(w.entries.size(), 4u);
    // Old content in the buffer shows that reading an empty file succeeds and clears it, unlike a
    // read that finds nothing.
    out = bytes("x");
    ASSERT_TRUE(w.read("data/empty.bin", out));
    EXPECT_TRUE(out.empty());
}

TEST_F(WakTest, EntryPastTheEndFailsItsRead) {
    auto a = header(1);
    record(a, 0, 1000000, "data/big.bin");
    write_raw(a);
    // Opening succeeds although the entry claims a million bytes, since its range only matters
    // when it is read. The read then throws instead of returning false, and leaves no partial data
    // in the buffer.
    kr::Wak w(archive);
    std::vector<uint8_t> out;
    try {
        w.read("data/big.bin", out);
        FAIL() << "read did not fail";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "wak: failed reading data/big.bin");
    }
    EXPECT_TRUE(out.empty());
}

TEST_F(WakTest, OverridesWinAndNeedNoFile) {
    write_archive({{"data/x.lua", bytes("archive")}});
    kr::Wak w(archive);
    // Override paths ignore case like archive paths do: this one is set as DATA/x.lua, read as
    // data/x.lua and found again as Data/X.lua.
    w.set_override("DATA/x.lua", bytes("override"));
    w.set_override("data/only.lua", bytes("mem"));
    std::vector<uint8_t> out;
    ASSERT_TRUE(w.read("data/x.lua", out));
    EXPECT_EQ(text(out), "override");
    EXPECT_TRUE(w.has_override("Data/X.lua"));
    EXPECT_TRUE(w.exists("data/only.lua"));
    EXPECT_EQ(w.override_count, 2u);
}

TEST_F(WakTest, LooseFiles) {
    write_archive({});
    write_loose("data/only_loose.txt", "loose");
    write_loose("data/Mixed/Case.TXT", "mixed");
    write_loose("data/zero.bin", "");
    write_loose("scripts/x.lua", "never");
    write_loose("mods/m/init.lua", "init");
    // A directory with a file's name must not count as a file.
    fs::create_directories(dir / "game" / "data" / "folder.txt");
    write_loose("data/locked.txt", "secret");
    chmod((dir / "game" / "data" / "locked.txt").c_str(), 0);
    // Mode 0 does not stop a privileged user such as root from reading, so the check on the locked
    // file runs only when access reports that it is really unreadable.
    const bool can_read_anything = access((dir / "game" / "data" / "locked.txt").c_str(), R_OK) == 0;

    kr::Wak w(archive);
    w.set_loose_root(dir / "game");
    struct Case {
        const char* path;
        bool found;
        const char* content;
    } cases[] = {
        {"data/only_loose.txt", true, "loose"}, {"data/mixed/case.txt", true, "mixed"},
        {"DATA/MIXED/CASE.txt", true, "mixed"}, {"data/zero.bin", true, ""},
        {"mods/m/init.lua", true, "init"},      {"scripts/x.lua", false, ""},
        {"data/missing.txt", false, ""},        {"mods/m/missing.lua", false, ""},
        {"data/folder.txt", false, ""},         {"data/../../etc/passwd", false, ""},
        {"data/./only_loose.txt", false, ""},   {"data\\only_loose.txt", false, ""},
        {"data//only_loose.txt", false, ""},    {"mods/../data/only_loose.txt", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<uint8_t> out;
        EXPECT_EQ(w.read(c.path, out), c.found);
        EXPECT_EQ(w.exists(c.path), c.found);
        if (c.found) {
            EXPECT_EQ(text(out), c.content);
        }
    }
    std::vector<uint8_t> out;
    if (!can_read_anything) {
        EXPECT_FALSE(w.read("data/locked.txt", out));
    }
    // The 21 bytes are the 19 of an existing file's path, a NUL and an x. Cut at the NUL, the path
    // would name that file and the read would succeed.
    const std::string with_nul("data/only_loose.txt\0x", 21);
    EXPECT_FALSE(w.read(with_nul, out));
}

TEST_F(WakTest, LooseRootEndingInData) {
    write_archive({});
    write_loose("data/x.png", "png");
    kr::Wak w(archive);
    // When the root is itself the data folder, the path's leading "data" must not be added again,
    // or the lookup would go to data/data/x.png.
    w.set_loose_root(dir / "game" / "data");
    std::vector<uint8_t> out;
    ASSERT_TRUE(w.read("data/x.png", out));
    EXPECT_EQ(text(out), "png");
    fs::path disk;
    EXPECT_TRUE(w.loose_file_path("data/x.png", disk));
    EXPECT_EQ(disk, dir / "game" / "data" / "x.png");
}

TEST_F(WakTest, EmptyLooseRootConsultsOnlyOverridesAndArchive) {
    write_archive({{"data/a.txt", bytes("a")}});
    write_loose("data/b.txt", "b");
    // No loose root is set, so data/b.txt stays unfound even though it lies right beside the
    // archive.
    kr::Wak w(archive);
    std::vector<uint8_t> out;
    fs::path disk;
    EXPECT_TRUE(w.read("data/a.txt", out));
    EXPECT_FALSE(w.read("data/b.txt", out));
    EXPECT_FALSE(w.loose_file_path("data/b.txt", disk));
}

}  // namespace
