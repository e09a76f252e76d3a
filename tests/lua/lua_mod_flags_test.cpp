// Persistent flags: the flag file's reading and writing rules, the answer for
// unknown flags, and the three engine API functions.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "full_disk.h"
#include "lua/persistent_flags.h"
#include "lua_test_game.h"
#include "scratch_folder.h"
#include "text_file.h"

namespace kr::test {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps "\r" and line ends as they are on disk, so the tests compare exact bytes. A
// file that cannot be opened reads as "", the same as an empty one, which is why absence is tested
// with fs::exists instead.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LuaModFlags, FlagFileLinesLoadTrimmedAndComeBackSorted) {
    struct Case {
        const char* file;
        std::set<std::string> flags;
        // The whole text of the file after one add, which also shows how the loaded flags are
        // written back.
        const char* written_after_adding_c;
    };
    for (const Case& c : {
             // Blanks and "\r" are cut from the end of a line and lines left empty are dropped, so
             // "b\na \r\n\n" loads as a and b. Leading blanks belong to the flag: "  lead" stays
             // whole and sorts by byte value before "A", and "A" before "a".
             Case{"b\na \r\n\n", {"a", "b"}, "a\nb\nc\n"},
             Case{"foo \r", {"foo"}, "c\nfoo\n"},
             Case{"   \n\r\n", {}, "c\n"},
             Case{"  lead\nA\na", {"  lead", "A", "a"}, "  lead\nA\na\nc\n"},
         }) {
        ScratchFolder dir("kr_flags");
        write_text_file(dir / "persistent_flags.txt", c.file);
        PersistentFlags flags;
        flags.load_flag_file(dir / "persistent_flags.txt");
        EXPECT_EQ(flags.names(), c.flags) << c.file;
        // Adding is what causes the write, so the cleaned and sorted text can only be checked
        // after it.
        EXPECT_TRUE(flags.add("c"));
        EXPECT_EQ(read_text(dir / "persistent_flags.txt"), c.written_after_adding_c) << c.file;
    }
}

TEST(LuaModFlags, OnlyEffectiveChangesRewriteTheFile) {
    ScratchFolder dir("kr_flags");
    const fs::path file = dir / "persistent_flags.txt";
    PersistentFlags flags;
    flags.load_flag_file(file);
    // Loading from a path with no file remembers the path for later writes but creates nothing.
    // The first effective add makes the file.
    ASSERT_FALSE(fs::exists(file));
    EXPECT_TRUE(flags.add("x"));
    EXPECT_EQ(read_text(file), "x\n");

    // An old time stamp shows any later write.
    const fs::file_time_type old_time = fs::last_write_time(file) - std::chrono::hours(1);
    fs::last_write_time(file, old_time);
    // Neither call changes the set: "x" is already there and "never set" is not. A needless
    // rewrite would produce the same bytes, so the time stamp has to be compared as well as the
    // text.
    EXPECT_FALSE(flags.add("x"));
    EXPECT_FALSE(flags.remove("never set"));
    EXPECT_EQ(read_text(file), "x\n");
    EXPECT_EQ(fs::last_write_time(file), old_time);

    // Two effective changes, each returning true. The file ends up with the set after both, so x
    // is gone and only y is left.
    EXPECT_TRUE(flags.add("y"));
    EXPECT_TRUE(flags.remove("x"));
    EXPECT_EQ(read_text(file), "y\n");
}

TEST(LuaModFlags, FileIsReplacedWholeAndFlagsWithLineEndsStayOut) {
    ScratchFolder dir("kr_flags");
    const fs::path file = dir / "persistent_flags.txt";
    write_text_file(file, "old\n");
    PersistentFlags flags;
    flags.load_flag_file(file);
    // A reader of the old file keeps its whole text: the new file is renamed over it.
    std::ifstream reader(file, std::ios::binary);
    testing::internal::CaptureStderr();
    // The refusal line gives the flag's length in bytes and not its text, so a line end inside the
    // flag cannot split the message: "two\nlines" counts 3 + 1 + 5 = 9.
    EXPECT_FALSE(flags.add("two\nlines"));
    EXPECT_FALSE(flags.add("carriage\rreturn"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "persistent flags: a flag of 9 bytes refused: holds a control character\n"
              "persistent flags: a flag of 15 bytes refused: holds a control character\n");
    // The empty flag is accepted and written as an empty line. It sorts first, so the file becomes
    // "\nold\n".
    EXPECT_TRUE(flags.add(""));
    // The reader was opened before the add. Had the file been rewritten in place, this read could
    // show the new text.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), std::istreambuf_iterator<char>()), "old\n");
    EXPECT_EQ(read_text(file), "\nold\n");
    EXPECT_FALSE(flags.has("two\nlines", false));
    // A count of one shows that the intermediate file used for the replacement does not stay
    // behind in the folder.
    size_t files = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u);

    // After a restart only the writable flags come back; the empty one is gone too.
    PersistentFlags restarted;
    // Loading drops empty lines, so the empty flag lasts for the run that added it but does not
    // survive the file.
    restarted.load_flag_file(file);
    EXPECT_EQ(restarted.names(), std::set<std::string>{"old"});
}

// A new flag is bounded in length and in the characters it holds, and the
// file in the number of flags; a refusal is one line and changes nothing.
TEST(LuaModFlags, FlagsAndTheFileAreBounded) {
    struct Case {
        std::string flag;
        // One expectation for three checks: what add returns, whether the flag is in the set, and
        // whether a file was written at all.
        bool taken;
        const char* line;
    };
    const std::string longest(kMaxFlagBytes, 'f');
    // The limits are tried on both sides: 256 bytes pass and 257 do not. The NUL case passes its
    // length explicitly, because a plain C string would end before the NUL. Bytes above 0x7f are
    // no control characters, so the UTF-8 flag is accepted while 0x7f itself is refused.
    for (const Case& c : {
             Case{longest, true, ""},
             Case{longest + "f", false, "persistent flags: a flag of 257 bytes refused: longer than 256 bytes\n"},
             Case{std::string(300, 'g'), false, "persistent flags: a flag of 300 bytes refused: longer than 256 bytes\n"},
             Case{"tab\there", false, "persistent flags: a flag of 8 bytes refused: holds a control character\n"},
             Case{std::string("nul\0", 4), false, "persistent flags: a flag of 4 bytes refused: holds a control character\n"},
             Case{"del\x7f", false, "persistent flags: a flag of 4 bytes refused: holds a control character\n"},
             Case{"k\xc3\xa4se", true, ""},
         }) {
        ScratchFolder dir("kr_flags");
        PersistentFlags flags;
        flags.load_flag_file(dir / "persistent_flags.txt");
        testing::internal::CaptureStderr();
        EXPECT_EQ(flags.add(c.flag), c.taken) << c.flag.size();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(flags.has(c.flag, false), c.taken);
        // Every case starts without a file, so its absence shows that a refused flag causes no
        // write.
        EXPECT_EQ(fs::exists(dir / "persistent_flags.txt"), c.taken);
    }

    // A file at the bound takes no new flag; one past it loads the first flags only.
    ScratchFolder dir("kr_flags");
    std::string text;
    // The loop includes kMaxFlags itself and so writes one line more than the bound. The size
    // check below shows that the surplus line is not loaded.
    for (size_t i = 0; i <= kMaxFlags; ++i) text += "flag" + std::to_string(i) + "\n";
    write_text_file(dir / "persistent_flags.txt", text);
    PersistentFlags full;
    // Loaded before the capture starts, so the text compared below can hold nothing but the output
    // of add.
    full.load_flag_file(dir / "persistent_flags.txt");
    EXPECT_EQ(full.size(), kMaxFlags);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(full.add("one more"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "persistent flags: a flag of 8 bytes refused: the file holds 100000 flags\n");
    // The bound applies to the current number of flags: removing one makes room, and the add
    // refused just before now succeeds.
    EXPECT_TRUE(full.remove("flag7"));
    EXPECT_TRUE(full.add("one more"));
}

TEST(LuaModFlags, FailedWriteIsReportedAndTriedAgain) {
    ScratchFolder dir("kr_flags");
    // The parent folder does not exist, so loading finds nothing and the first write must fail.
    const fs::path file = dir / "missing_folder" / "persistent_flags.txt";
    PersistentFlags flags;
    flags.load_flag_file(file);
    testing::internal::CaptureStderr();
    // The result tells whether the set changed, not whether the file was written. A failed write
    // leaves the flag in memory for the rest of the run.
    EXPECT_TRUE(flags.add("kept"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "persistent flags: cannot write " + file.string() + ": No such file or directory\n");
    EXPECT_TRUE(flags.has("kept", false));

    fs::create_directory(dir / "missing_folder");
    // The next effective change writes the whole set, not just the new flag, and so brings "kept"
    // to disk along with "next".
    EXPECT_TRUE(flags.add("next"));
    EXPECT_EQ(read_text(file), "kept\nnext\n");

    // Without a flag file nothing is written and nothing is said.
    PersistentFlags unset;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(unset.add("a"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// On a full file system the flag file stays as it was, nothing is left
// beside it, the line says why, and the run keeps the flag; a flag past the
// bound is refused before any write.
TEST(WriteFailures, FlagFileOntoAFullDisk) {
    ScratchFolder dir("kr_flags");
    fs::create_directory(dir / "full");
    const FullFileSystem disk(dir / "full");
    // Mounting needs rights that an ordinary test run may lack, so the test is skipped there
    // instead of failing.
    if (!disk.mounted()) GTEST_SKIP() << "this process may not mount a file system";
    const fs::path file = dir / "full" / "persistent_flags.txt";
    write_text_file(file, "old_flag\n");
    PersistentFlags flags;
    flags.load_flag_file(file);
    // The disk is filled only after the old file has been written and loaded, since that file
    // needs space of its own.
    disk.fill();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(flags.add("new_flag"));
    EXPECT_FALSE(flags.add(std::string(300, 'g')));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "persistent flags: cannot write " + file.string() + ": No space left on device\n"
              "persistent flags: a flag of 300 bytes refused: longer than 256 bytes\n");
    EXPECT_TRUE(flags.has("new_flag", false));
    // The failed write did not truncate the old file, so a restart would still find old_flag.
    EXPECT_EQ(read_text(file), "old_flag\n");
    EXPECT_FALSE(fs::exists(dir / "full" / "persistent_flags.txt.new"));
}

TEST(LuaModFlags, UnknownFlagsAreSetUntilTheProfileIsRead) {
    ScratchFolder dir("kr_flags");
    fs::create_directories(dir / "empty");
    // A subfolder inside the flags folder, there to show that only files count as flags. The
    // folder "absent" used below is deliberately not created.
    fs::create_directories(dir / "full" / "a_folder");
    write_text_file(dir / "full" / "found", "");
    struct Case {
        const char* name;
        const char* profile_folder;  // null: the profile's flags are not read (no profile, KR_ALLUNLOCKED)
        bool zz;
        // With false as the second argument, has answers from the set alone. With true, an unknown
        // flag counts as set for as long as no profile folder has been read.
        bool zz_without_host_default;
        bool found;
    };
    for (const Case& c : {
             Case{"no profile", nullptr, true, false, true},
             Case{"missing flags folder", "absent", true, false, true},
             Case{"empty flags folder", "empty", false, false, false},
             Case{"flags folder with a file", "full", false, false, true},
         }) {
        PersistentFlags flags;
        if (c.profile_folder) {
            // The result says whether the folder existed. An empty folder counts as read and ends
            // the default, so zz turns false; a missing one leaves the default in force, so zz
            // stays true.
            EXPECT_EQ(flags.add_profile_flags(dir / c.profile_folder), fs::exists(dir / c.profile_folder));
        }
        EXPECT_EQ(flags.has("zz", true), c.zz) << c.name;
        EXPECT_EQ(flags.has("zz", false), c.zz_without_host_default) << c.name;
        // In the first two rows "found" is true through the default alone, in the last one because
        // its file was read.
        EXPECT_EQ(flags.has("found", true), c.found) << c.name;
        EXPECT_FALSE(flags.has("a_folder", false)) << c.name;
    }
}

TEST(LuaModFlags, ApiFunctionsUseTheProcessSet) {
    ScratchFolder dir("kr_flags");
    fs::create_directories(dir / "profile");
    load_persistent_flag_file(dir / "persistent_flags.txt");
    // Reading a profile folder, even an empty one, ends the default for unknown flags. Without it
    // the 'a' asked for below could answer true although only 'A' was added.
    ASSERT_TRUE(add_profile_flags(dir / "profile"));
    TestHost a, b;
    // The second 'A' gives false because it is already set. The number 12 is stored as the text
    // "12", and a call without an argument adds the empty flag.
    run_ok(a.host,
           "R = tostring(AddFlagPersistent('A')) .. tostring(AddFlagPersistent('A')) .. tostring(AddFlagPersistent(12))"
           " .. tostring(AddFlagPersistent())");
    EXPECT_EQ(global_string(a.host, "R"), "truefalsetruetrue");
    // A second host finds what the first one added, so the flags do not belong to a single Lua
    // state. Names are case-sensitive: 'a' is not 'A'.
    run_ok(
        b.host,
        "R = tostring(HasFlagPersistent('A')) .. tostring(HasFlagPersistent('a')) .. tostring(HasFlagPersistent('12'))"
        " .. tostring(HasFlagPersistent(''))");
    EXPECT_EQ(global_string(b.host, "R"), "truefalsetruetrue");
    EXPECT_EQ(read_text(dir / "persistent_flags.txt"), "\n12\nA\n");
    run_ok(b.host, "RemoveFlagPersistent('A') R = tostring(HasFlagPersistent('A'))");
    EXPECT_EQ(global_string(b.host, "R"), "false");
    EXPECT_EQ(read_text(dir / "persistent_flags.txt"), "\n12\n");
}

}  // namespace
}  // namespace kr::test
