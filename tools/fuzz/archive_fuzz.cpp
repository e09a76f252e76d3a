// The archive reader: the input is a whole data.wak; every entry it lists is read.
#include <cstdint>
#include <exception>
#include <vector>

#include "data/wak.h"
#include "fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const kr::Wak wak(kr::fuzz::write_scratch_archive(data, size));
        std::vector<uint8_t> bytes;
        for (const kr::WakEntry& entry : wak.entries) {
            try {
                wak.read(entry.path, bytes);
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
