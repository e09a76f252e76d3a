// kr_gifkey <key file>: when nothing is at the path, writes a new signing key
// there from the system's random source, readable by the owner only. The key
// is never printed. Exit 0 when a key file is in place, 1 when it could not
// be made, 2 for its usage.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "capture/signing_key.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kr_gifkey <key file>\n");
        return 2;
    }
    const std::filesystem::path file = argv[1];
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return 0;
    const std::optional<std::string> key = kr::random_signing_key();
    if (!key || !kr::store_signing_key(file, *key)) {
        std::fprintf(stderr, "kr_gifkey: could not make %s\n", file.c_str());
        return 1;
    }
    std::printf("kr_gifkey: made %s\n", file.c_str());
    return 0;
}
