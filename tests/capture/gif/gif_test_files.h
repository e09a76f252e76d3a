/*
 * Gives the tests scratch folders, whole-file reads and writes, a way to run shell commands, and a
 * decoder that turns a GIF into plain structs. decode_gif starts a Python script through run and
 * parses the text it prints into a DecodedGif, so files are judged by code other than the writer's
 * own.
 */
#pragma once
// Shared helpers of the GIF tests: scratch files and the independent decoder.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../../scratch_folder.h"

namespace gif_test {

// A folder of the test's own, removed when the test process ends.
inline std::filesystem::path scratch_dir(const std::string& name) {
    const std::filesystem::path dir = kr::test::process_scratch_folder() / name;
    // An existing folder is no error, so a name used twice gives the same folder with its earlier
    // files.
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty vector, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Runs a command and returns its standard output.
inline std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        // pclose returns a wait status and not the bare exit code: 0 still means success, but exit
        // code 1 arrives as 256.
        const int rc = ::pclose(p);
        if (status) *status = rc;
    }
    return out;
}

struct DecodedFrame {
    int delay = 0;
    bool local = false;
    std::vector<uint8_t> indices;
};

struct DecodedGif {
    int width = 0, height = 0;
    bool global = false;
    std::vector<std::string> extensions;
    std::vector<DecodedFrame> frames;
    bool trailer = false;
    std::string errors;
};

inline DecodedGif decode_gif(const std::filesystem::path& path) {
    int status = 0;
    const std::string text =
        run("python3 '" KR_TEST_SOURCE_DIR "/tests/capture/gif/gif_decode.py' '" + path.string() + "' 2>&1", &status);
    DecodedGif gif;
    // The command merges the error stream into the text, so the script's own message is kept here.
    if (status != 0) gif.errors = text;
    std::istringstream lines(text);
    std::string kind;
    while (lines >> kind) {
        if (kind == "screen") {
            std::string word;
            int g;
            lines >> gif.width >> gif.height >> word >> g;
            gif.global = g != 0;
        } else if (kind == "ext") {
            std::string id;
            lines >> id;
            gif.extensions.push_back(id);
        } else if (kind == "frame") {
            DecodedFrame f;
            int local;
            std::string hex;
            lines >> f.delay >> local >> hex;
            f.local = local != 0;
            // Two hex digits make one colour index: "0aff" gives 10 and 255.
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                f.indices.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
            gif.frames.push_back(std::move(f));
        } else if (kind == "trailer") {
            gif.trailer = true;
        } else {
            // Lines that start with an unknown word, such as those of an error message, are
            // skipped whole.
            std::string rest;
            std::getline(lines, rest);
        }
    }
    return gif;
}

}  // namespace gif_test
