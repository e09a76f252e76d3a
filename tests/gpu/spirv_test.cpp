/*
 * Covers reading a kernel file into 32-bit words and listing the binding numbers a module
 * declares. The read tests write their own files into the process scratch folder; the binding
 * tests use one built test kernel and one hand-made word list. Errors are compared by their full
 * text, because the path or kernel name in it is what tells the user which file to look at.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../scratch_folder.h"
#include "gpu/spirv.h"

namespace kr {
namespace {

std::filesystem::path write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    const auto path = test::process_scratch_folder() / name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a caller reads the path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

TEST(SpirvRead, WholeWordsOnly) {
    // The first four bytes are the SPIR-V magic number in little-endian order. Bytes that do not
    // fill a word are dropped: 9 bytes give 2 words and 3 bytes give none, without an error.
    const std::vector<uint8_t> nine = {0x03, 0x02, 0x23, 0x07, 1, 0, 0, 0, 0xFF};
    struct Case {
        std::size_t bytes;
        std::size_t words;
    };
    for (const Case c : {Case{0, 0}, Case{3, 0}, Case{4, 1}, Case{5, 1}, Case{8, 2}, Case{9, 2}}) {
        const auto path = write_file("read_" + std::to_string(c.bytes) + ".spv",
                                     std::vector<uint8_t>(nine.begin(), nine.begin() + c.bytes));
        const std::vector<uint32_t> words = read_spirv(path);
        EXPECT_EQ(words.size(), c.words) << c.bytes << " bytes";
        if (!words.empty()) {
            EXPECT_EQ(words[0], kSpirvMagic);
        }
    }
}

TEST(SpirvRead, MissingFileNamesThePath) {
    const auto path = test::process_scratch_folder() / "no_such_kernel.spv";
    try {
        read_spirv(path);
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open shader " + path.string());
    }
}

TEST(SpirvBindings, KernelDeclaresItsBindings) {
    // A test kernel of its own, so the list does not follow the engine's kernels as they change.
    const auto words = read_spirv(std::filesystem::path(KR_TEST_KERNEL_DIR) / "storage33.spv");
    // The comparison is exact, so the 33 bindings must come back once each, in ascending order
    // from 0 to 32.
    std::vector<uint32_t> all(33);
    for (uint32_t b = 0; b < all.size(); ++b) all[b] = b;
    EXPECT_EQ(spirv_bindings(words, "storage33"), all);
}

TEST(SpirvBindings, MalformedWordsNameTheKernel) {
    // A header, then an instruction claiming more words than remain.
    const std::vector<uint32_t> words = {kSpirvMagic, 0x10300, 0, 10, 0, (9u << 16) | 71u, 1};
    // After the five header words, the high half of the sixth claims 9 words while only 2 remain,
    // itself included. The length has to be checked before the operands are read.
    try {
        spirv_bindings(words, "bent");
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "kernel bent: malformed SPIR-V module");
    }
}

}  // namespace
}  // namespace kr
