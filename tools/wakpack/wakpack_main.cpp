// wakpack <out.wak> <root> <folder>...: packs every file under root/<folder>
// into one archive, stored under its path relative to root.
#include <cstdio>
#include <exception>

#include "wakpack/wak_writer.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: wakpack <out.wak> <root> <folder>...\n");
        return 2;
    }
    try {
        std::vector<std::string> subs(argv + 3, argv + argc);
        std::vector<kr::WakFile> files = kr::collect_wak_files(argv[2], subs);
        kr::write_bytes_file(argv[1], kr::build_wak(files));
        std::printf("wakpack: %zu files into %s\n", files.size(), argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wakpack: %s\n", e.what());
        return 1;
    }
    return 0;
}
