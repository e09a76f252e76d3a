#pragma once
// The demo game's GPU Lua scripts and utilities library, read from the source
// tree, and the older reviewed version of the library kept beside the tests.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "gpulua/gpu_lua_program_set.h"

namespace kr::test {

inline std::string read_file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Lua GPU: missing " + path.string());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string demo_file(const std::string& path) {
    return read_file_text(std::filesystem::path(KR_TEST_SOURCE_DIR) / "testdata/game" / path);
}

inline std::string previous_utilities() {
    return read_file_text(std::filesystem::path(KR_TEST_SOURCE_DIR) / "tests/gpulua/data/utilities_previous.lua");
}

// The demo game's files, with some paths replaced by other texts.
struct DemoReader {
    std::map<std::string, std::string> overrides;
    std::set<std::string> missing;
    std::string operator()(const std::string& path) const {
        const auto it = overrides.find(path);
        if (it != overrides.end()) return it->second;
        if (missing.contains(path) ||
            !std::filesystem::exists(std::filesystem::path(KR_TEST_SOURCE_DIR) / "testdata/game" / path))
            throw std::runtime_error("Lua GPU: missing " + path);
        return demo_file(path);
    }
};

}  // namespace kr::test
